// Times download_file (through the command handler and the task runtime, no web view) and `curl -o`
// on the same 256 MiB body from a loopback server, each in a child process of its own so that the
// peak memory of each can be read. Prints the best of a few runs and the time ratio.
//
//   download_bench [size in MiB, default 256] [runs, default 5]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "src/lib/app.h"
#include "tests/unit/http/support/test_server.h"

extern char** environ;

namespace {

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

Run run_child(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run r;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_kib = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Child mode: one download_file call, taken by the command handler as from the page.
int child(const std::string& url, const std::string& path) {
  orvel::CommandCall call;
  call.command = "download_file";
  call.body = orvel::Json{{"url", url}, {"path", path}};
  std::promise<orvel::Answer> done;
  orvel::CommandReply reply(
      {1, "main", "main"}, "download_file", 1, 2,
      [&done](const orvel::CallerView&, std::string_view, orvel::Answer a, orvel::CallbackId,
              orvel::CallbackId) { done.set_value(std::move(a)); });
  const orvel::CommandList commands = orvel::program::command_dispatch();
  const orvel::CommandEntry* entry = orvel::find_command(commands, "download_file");
  if (entry == nullptr) return 1;
  orvel::run_command(*entry, std::make_shared<orvel::CommandContext>(
                                 orvel::CommandContext{std::move(call), reply, nullptr}));
  orvel::Answer answer = done.get_future().get();
  if (auto* ok = std::get_if<orvel::ResolvedJson>(&answer); ok && ok->text == "null") return 0;
  if (auto* bad = std::get_if<orvel::Rejected>(&answer)) {
    std::fprintf(stderr, "download_file rejected: %s\n", bad->value.dump().c_str());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return child(argv[2], argv[3]);
  const long mib = argc > 1 ? std::atol(argv[1]) : 256;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::size_t size = static_cast<std::size_t>(mib) << 20;

  unsetenv("HTTP_PROXY");
  unsetenv("http_proxy");
  unsetenv("ALL_PROXY");
  unsetenv("all_proxy");
  orvel::test::LocalServer server;
  orvel::test::TempDir dir;
  const std::string url = server.url("/bytes/" + std::to_string(size));
  const std::string ours = dir.file("ours.bin"), theirs = dir.file("curl.bin");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = '\0';

  Run best_ours{1e9, 0, 0}, best_curl{1e9, 0, 0};
  std::vector<double> times_ours, times_curl;
  for (int i = 0; i < runs; ++i) {
    Run a = run_child({self, "--child", url, ours});
    Run b = run_child({ORVEL_CURL_PROGRAM, "-s", "-o", theirs, url});
    if (a.status != 0 || b.status != 0) {
      std::fprintf(stderr, "a run failed: download_file %d, curl %d\n", a.status, b.status);
      return 1;
    }
    times_ours.push_back(a.seconds);
    times_curl.push_back(b.seconds);
    if (a.seconds < best_ours.seconds) best_ours.seconds = a.seconds;
    if (b.seconds < best_curl.seconds) best_curl.seconds = b.seconds;
    if (a.peak_kib > best_ours.peak_kib) best_ours.peak_kib = a.peak_kib;
    if (b.peak_kib > best_curl.peak_kib) best_curl.peak_kib = b.peak_kib;
  }
  if (orvel::test::read_file(ours) != orvel::test::read_file(theirs)) {
    std::fprintf(stderr, "the two files differ\n");
    return 1;
  }
  const double ratio = best_ours.seconds / best_curl.seconds;
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double peak_mib = best_ours.peak_kib / 1024.0;
  std::printf("body                 %ld MiB, best of %d runs\n", mib, runs);
  std::printf("download_file        %.3f s, peak RSS %.1f MiB\n", best_ours.seconds, peak_mib);
  std::printf("curl -o              %.3f s, peak RSS %.1f MiB\n", best_curl.seconds,
              best_curl.peak_kib / 1024.0);
  std::printf("time ratio           %.3f (goal <= 1.10); of the medians %.3f\n", ratio,
              median(times_ours) / median(times_curl));
  // The body goes to the file as it arrives, so what the download holds is measured against
  // curl's own peak rather than against the body's size.
  std::printf("memory over curl's   %.1f MiB (goal <= 40)\n",
              peak_mib - best_curl.peak_kib / 1024.0);
  return 0;
}
