// How the file commands answer while many requests wait on a loopback server that accepts and
// never answers, against the same reads with nothing waiting, and what the waiting requests
// cost in memory and threads. Calls go through CommandBridge::handle_call on the headless
// platform, with the program's plugins, access tables and command handler, as the page makes
// them. Prints one line per table row: "ROW|measure|program|baseline|ratio|goal|met".
//
//   bench_stalled [requests, default 1000] [reads, default 200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/bridge/command_bridge.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"
#include "shell/plugins/plugins.h"
#include "tests/unit/http/support/stalled_server.h"
#include "tests/unit/http/support/test_server.h"
#include "tests/unit/support/program_shell.h"
#include "tests/unit/support/window_with_view.h"

namespace {

using namespace orvel;
using Clock = std::chrono::steady_clock;

// The shell is made with this key and start() puts the same one in every call, so both uses must
// keep sharing the constant.
constexpr const char* kKey = "0123456789abcdefghij";
constexpr const char* kFrontend = "https://localhost:18643/tool/index.html";

// One call's answer: ok and its JSON text (raw bytes: their count), or the rejection's text.
struct CallAnswer {
  // The responder holds this while it sets the other fields, so a reader that has seen true from
  // Bench::answered() also sees the finished ok and text, and may then read them without the lock.
  std::mutex lock;
  bool answered = false;
  bool ok = false;
  std::string text;
};

struct Bench {
  Bench() {
    shell = orvel::test::make_program_shell(platform, kFrontend, kKey);
    std::vector<PluginPtr> plugins;
    plugins.push_back(create_http_plugin());
    plugins.push_back(create_fs_plugin());
    for (PluginPtr& plugin : plugins) {
      // The initialize hook is optional; one that returns false ends the process. It runs before
      // the move below, which gives the plugin to the shell.
      if (plugin->initialize && !plugin->initialize(*shell)) std::abort();
      shell->add_plugin(std::move(plugin));
    }
    shell->start();
    bridge = CommandBridge::install(*shell);
    view = orvel::test::open_window_with_view(platform, *shell, "main").view;
    platform.navigate(view, kFrontend);
    // Work still pending from the set-up runs here, not inside the first timed read.
    platform.run_pending();
  }

  // Hands the call to the bridge and returns without waiting; callers poll the result through
  // pump_until. The responder shares ownership of the answer, so a late one still has somewhere to
  // go if the caller has let go of it. The callback ids are the same for every call because the
  // responder ignores them and knows its call by the captured pointer.
  std::shared_ptr<CallAnswer> start(const std::string& command, Json args) {
    auto out = std::make_shared<CallAnswer>();
    bridge::ParsedCall call;
    call.command = command;
    call.body = std::move(args);
    call.ok = 1;
    call.err = 2;
    call.launch_key = kKey;
    call.caller = Url::parse(kFrontend).value();
    bridge->handle_call(
        std::move(call), view,
        [out](const CallerView&, std::string_view, Answer answer, CallbackId, CallbackId) {
          std::lock_guard guard(out->lock);
          out->answered = true;
          if (auto* json = std::get_if<ResolvedJson>(&answer)) {
            out->ok = true;
            out->text = json->text;
          } else if (auto* bytes = std::get_if<ResolvedBytes>(&answer)) {
            out->ok = true;
            out->text = std::to_string(bytes->bytes.size());
          } else {
            // dump() writes JSON, so a rejection that is a string keeps its quotes; the count of
            // cancelled requests in main compares against that quoted form.
            out->text = std::get<Rejected>(answer).value.dump();
          }
        });
    return out;
  }

  // Turns the main loop until `done` holds; false after `limit`.
  template <class Done>
  bool pump_until(Done done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = Clock::now() + limit;
    // The condition is tested before the deadline and before any turn of the loop, so one that
    // already holds returns true at once.
    while (!done()) {
      if (Clock::now() > deadline) return false;
      // Sleeps only when the turn found nothing to run. A time measured through this loop can
      // therefore include a sleep of 200 microseconds or a little more, in the idle and the busy
      // reads alike.
      if (platform.run_pending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  static bool answered(const std::shared_ptr<CallAnswer>& o) {
    std::lock_guard guard(o->lock);
    return o->answered;
  }
  static std::size_t count_answered(const std::vector<std::shared_ptr<CallAnswer>>& all) {
    // Each answer is locked on its own, so the count is a lower bound while answers still arrive;
    // answered never goes back to false.
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), answered));
  }

  // Declared first so that it is built before the shell and bridge that use it, and destroyed
  // after them.
  platform::HeadlessPlatform platform;
  std::shared_ptr<Shell> shell;
  std::shared_ptr<CommandBridge> bridge;
  WebViewId view = 0;
};

// Milliseconds of each read_file of `file`, one after the other, from the call to its answer.
std::vector<double> read_times(Bench& b, const std::string& file, int reads) {
  std::vector<double> ms;
  for (int i = 0; i < reads; ++i) {
    const auto started = Clock::now();
    auto o = b.start("plugin:fs|read_file", {{"path", file}});
    // ok is looked at only once the answer is in, because the timeout test comes first.
    if (!b.pump_until([&] { return Bench::answered(o); }, std::chrono::seconds(30)) || !o->ok) {
      std::fprintf(stderr, "read_file failed: %s\n", o->text.c_str());
      std::exit(1);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  // main relies on this order: it takes the median by index and the slowest read from back().
  std::sort(ms.begin(), ms.end());
  return ms;
}

// `field` must include the colon, since the number is read from right after it: for "VmRSS:
// 51200 kB" atol skips the blanks and stops at the unit, giving 51200. A field that is not found
// gives 0.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

std::size_t threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// An empty goal marks a row that only informs: its last column stays empty and `met` is ignored.
void row(const std::string& measure, const std::string& program, const std::string& baseline,
         const std::string& ratio, const std::string& goal, bool met) {
  std::printf("ROW|%s|%s|%s|%s|%s|%s\n", measure.c_str(), program.c_str(), baseline.c_str(),
              ratio.c_str(), goal.c_str(), goal.empty() ? "" : (met ? "met" : "**missed**"));
}

std::string fmt(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t requests = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const int reads = argc > 2 ? std::atoi(argv[2]) : 200;
  // Asked for ahead of any connection, so a low limit stops the run here and not halfway; 1000
  // requests need 3512 descriptors.
  if (!orvel::test::allow_descriptors(3 * requests + 512)) {
    std::fprintf(stderr, "too few file descriptors for %zu requests\n", requests);
    return 1;
  }
  orvel::test::ScopedNoProxies no_proxies;
  orvel::test::TempDir home;
  // Set before Bench is built, so the program's set-up already runs with the temporary home.
  orvel::test::ScopedEnv home_env("HOME", home.path());
  const std::string file = home.file("notes.bin");
  // The temporary stream closes at the end of this statement, so all 4096 bytes are written before
  // the first read.
  std::ofstream(file, std::ios::binary) << std::string(4096, 'x');

  Bench b;
  orvel::test::StalledServer server;
  // The idle reads come before the idle memory and thread figures, so what the reads themselves
  // leave behind counts as idle, not as the cost of waiting requests.
  const std::vector<double> idle_reads = read_times(b, file, reads);
  const long idle_kib = status_kib("VmRSS:");
  const std::size_t idle_threads = threads();

  // Every request prepared, then sent; each reaches the server and waits there.
  std::vector<std::shared_ptr<CallAnswer>> fetches;
  for (std::size_t i = 0; i < requests; ++i) {
    fetches.push_back(b.start("plugin:http|fetch", {{"clientConfig",
                                                     {{"method", "GET"},
                                                      {"url", server.url("/" + std::to_string(i))},
                                                      {"headers", Json::array()}}}}));
  }
  if (!b.pump_until([&] { return Bench::count_answered(fetches) == requests; })) return 1;
  std::vector<std::string> rids;
  for (const auto& f : fetches) {
    if (!f->ok) return 1;
    // The answer's JSON text is the request's id as a bare number, which std::stoul turns back
    // into a number for the send and cancel calls.
    rids.push_back(f->text);
  }
  const auto sending = Clock::now();
  std::vector<std::shared_ptr<CallAnswer>> sends;
  for (const auto& rid : rids)
    sends.push_back(b.start("plugin:http|fetch_send", {{"rid", std::stoul(rid)}}));
  if (!b.pump_until([&] { return server.accepted() == requests; })) {
    std::fprintf(stderr, "only %zu of %zu requests reached the server\n", server.accepted(),
                 requests);
    return 1;
  }
  const double connect_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - sending).count();

  const std::vector<double> busy_reads = read_times(b, file, reads);
  const long busy_kib = status_kib("VmRSS:");
  const std::size_t busy_threads = threads();
  // Taken before anything is cancelled: a send answered by now was not waiting throughout the busy
  // reads, so any such answer fails the run.
  const std::size_t early = Bench::count_answered(sends);

  const auto cancelling = Clock::now();
  for (const auto& rid : rids) {
    auto c = b.start("plugin:http|fetch_cancel", {{"rid", std::stoul(rid)}});
    // The loop is not turned between the call and this test, so a cancel has to be answered before
    // start() returns.
    if (!Bench::answered(c) || !c->ok) return 1;
  }
  // Waits for any kind of answer; the loop below then counts only rejections with the exact
  // cancellation text, each adding 1.
  if (!b.pump_until([&] { return Bench::count_answered(sends) == requests; })) return 1;
  const double cancel_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - cancelling).count();
  std::size_t canceled = 0;
  for (const auto& s : sends) canceled += !s->ok && s->text == "\"Request canceled\"";

  // Needs a sorted vector with at least one element. For an even count it takes the upper of the
  // two middle values: index 100 of 200.
  auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
  const double busy_median = median(busy_reads), idle_median = median(idle_reads);
  const double busy_max = busy_reads.back();
  const std::string n = std::to_string(requests);
  row("stalled: read_file while " + n +
          " requests wait on a silent server (median; baseline: no request waiting)",
      fmt("%.3f ms", busy_median), fmt("%.3f ms", idle_median),
      fmt("%.2fx", busy_median / idle_median), "", false);
  row("stalled: slowest of " + std::to_string(reads) + " read_file calls while " + n +
          " requests wait",
      fmt("%.3f ms", busy_max), fmt("%.3f ms", idle_reads.back()), "", "< 100 ms",
      busy_max < 100.0 && early == 0);
  // Both figures are in KiB, so growth of 51200 gives 50.0 MiB, within the goal.
  const double grown_mib = static_cast<double>(busy_kib - idle_kib) / 1024.0;
  row("stalled: resident memory with " + n + " requests waiting, over idle",
      fmt("%.1f MiB", grown_mib), fmt("%.0f MiB idle", static_cast<double>(idle_kib) / 1024.0), "",
      "≤ 100 MiB", grown_mib <= 100.0);
  row("stalled: threads with " + n + " requests waiting", std::to_string(busy_threads),
      std::to_string(idle_threads) + " idle", "", "", false);
  row("stalled: waiting requests that end \"Request canceled\" once cancelled (all " + n +
          " connected in " + fmt("%.0f ms", connect_ms) + ")",
      std::to_string(canceled) + " of " + n + " in " + fmt("%.0f ms", cancel_ms), "", "", "all",
      canceled == requests);
  // The exit status covers only the waiting and the cancelling; a missed time or memory goal shows
  // in its row and still exits with 0.
  return canceled == requests && early == 0 ? 0 : 1;
}
