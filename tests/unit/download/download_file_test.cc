// download_file against the loopback test server: every step's outcome, byte for byte.
#include "src/lib/download_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "shell/support/http/loop.h"
#include "src/lib/app.h"
#include "tests/unit/download/download_call.h"
#include "tests/unit/http/support/stalled_server.h"
#include "tests/unit/http/support/test_server.h"

namespace orvel::program {
namespace {

using orvel::Json;
using orvel::test::exists;
using orvel::test::LocalServer;
using orvel::test::read_file;
using orvel::test::ScopedEnv;
using orvel::test::ScopedNoProxies;
using orvel::test::TempDir;

// Blocks until the command has answered, so a test may look at the output file as soon as this
// returns.
std::string fetch(orvel::CommandBody body) {
  return download_answer(download_call(std::move(body)));
}

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // The values 0 to 250 repeat. As 251 is prime, blocks of the usual power-of-two sizes do not
  // line up with it: byte 1024 is 1024 % 251 = 20, not 0, so a lost or repeated block shows up in
  // the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// gtest makes a new fixture for each test, so the folder and the proxy setting last for one test,
// while the server is shared by all of them.
class DownloadFile : public ::testing::Test {
 protected:
  ScopedNoProxies no_proxies_;
  TempDir dir_;

  static LocalServer& server() {
    // Started at first use and kept until the process ends, so its port stays the same for all
    // tests that ask for it.
    static LocalServer s;
    return s;
  }
  std::string out() const { return dir_.file("out.bin"); }

  static std::string run(Json args) { return fetch(std::move(args)); }
  std::string get(const std::string& url) { return run({{"url", url}, {"path", out()}}); }
};

TEST_F(DownloadFile, StoresTheBodyAndResolvesWithNull) {
  // The expected bodies are computed apart from the server: the chunked one is 7 * 3001 = 21007
  // bytes in a single run of the pattern, so the joints between pieces must not show. 299 counts
  // as success like any other 2xx code.
  struct Case {
    std::string path;
    std::string body;
  } cases[] = {
      {"/bytes/100000", pattern(100000)},
      {"/status/299?body=accepted", "accepted"},
      {"/chunked?pieces=7&size=3001", pattern(7 * 3001)},
      {"/redirect/10", "landed"},
  };
  // The cases share one output path, so each one after the first must also replace the file left
  // by the case before.
  for (const auto& c : cases) {
    auto r = get(server().url(c.path));
    EXPECT_EQ(r, "null") << c.path;
    EXPECT_EQ(read_file(out()), c.body) << c.path;
  }
}

TEST_F(DownloadFile, RejectionsBeforeTheWriteLeaveNoFile) {
  const std::string port = std::to_string(server().port());
  const std::string base = "http://127.0.0.1:" + port;
  // Up to ten redirects are followed: /redirect/10 lands in the test above, while /redirect/11 has
  // used its ten on reaching /redirect/1, which is the URL its error names. An empty body is
  // refused whatever length was announced, and an error status is reported without its body.
  struct Case {
    std::string url;
    std::string text;
  } cases[] = {
      {base + "/empty?code=200", "下载内容为空"},
      {base + "/empty?code=200&announce=10", "下载内容为空"},
      {base + "/empty?code=204", "下载内容为空"},
      {base + "/empty?code=204&announce=5", "下载内容为空"},
      {base + "/short?announce=100&send=60",
       "下载长度不一致：Content-Length 为 100，实际下载 60 字节"},
      {base + "/hold404", "HTTP 状态码错误: 404 Not Found"},
      {base + "/status/500?body=x", "HTTP 状态码错误: 500 Internal Server Error"},
      {base + "/status/599?body=x", "HTTP 状态码错误: 599 <unknown status code>"},
      {base + "/status/302?body=x", "HTTP 状态码错误: 302 Found"},  // no location to follow
      {base + "/redirect-to?url=ftp:%2F%2F127.0.0.1%2Fx",
       "请求失败: builder error for url (ftp://127.0.0.1/x)"},
      {base + "/redirect/11",
       "请求失败: error following redirect for url (" + base + "/redirect/1)"},
      {"not a url", "请求失败: builder error"},
      {"ftp://127.0.0.1/file", "请求失败: builder error for url (ftp://127.0.0.1/file)"},
      {"file:///etc/hostname", "请求失败: builder error for url (file:///etc/hostname)"},
  };
  for (const auto& c : cases) {
    auto r = get(c.url);
    EXPECT_EQ(r, Json(c.text).dump()) << c.url;
    // Checked after each case, so a file left behind is blamed on the case that wrote it.
    EXPECT_FALSE(exists(out())) << c.url;
  }
  // A length no disk can take fails before the body is read: the space for the body is taken
  // when it starts to arrive (the system's text depends on the file system: too large, or no
  // space left).
  auto r = get(base + "/empty?announce=4611686018427387904");
  // 4611686018427387904 is 2^62. The answer is JSON text, hence the quote in front; only the fixed
  // part of the message is compared.
  EXPECT_TRUE(r.starts_with("\"写入文件失败: ")) << r;
  EXPECT_FALSE(exists(out()));
}

// A length that cannot be read, or a connection that breaks, never lets a short body pass.
TEST_F(DownloadFile, UntrustworthyLengthOrBrokenBodyIsRefusedAndLeavesNoFile) {
  const std::string sent = "请求失败: error sending request for url (";
  // The first four lengths cannot be used: 2^64 - 1, a number beyond 64 bits, digits followed by
  // letters, and two headers that disagree. They fail as send errors, before a body is read. The
  // fifth is well formed but 40 bytes short, which is found by counting, and the sixth breaks off
  // while the body is being read.
  struct Case {
    std::string path;
    std::string text;  // "" for the send failure naming the URL
  } cases[] = {
      {"/length?cl=18446744073709551615&send=100", ""},
      {"/length?cl=99999999999999999999999&send=100", ""},
      {"/length?cl=100abc&send=100", ""},
      {"/length?cl=100&cl=60&send=60", ""},
      {"/length?cl=100&send=60", "下载长度不一致：Content-Length 为 100，实际下载 60 字节"},
      {"/length?cl=100000&send=60000&reset=1", "读取响应体失败: error decoding response body"},
  };
  for (const auto& c : cases) {
    std::string url = server().url(c.path);
    auto r = get(url);
    EXPECT_EQ(r, Json(c.text.empty() ? sent + url + ")" : c.text).dump()) << c.path;
    EXPECT_FALSE(exists(out())) << c.path;
  }
}

// The body goes to disk as it arrives: midway through a long body, the download holds no more
// than a few pieces of it in memory, whatever its announced length.
// g++ names its sanitizers with macros of its own; clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test has an #if of its own because a preprocessor without __has_feature cannot parse
// the call, even behind a defined() that is false.
#define ORVEL_TEST_SANITIZED 1
#endif
#endif

TEST_F(DownloadFile, ALongBodyIsNotHeldInMemory) {
#ifdef ORVEL_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory hides the process's";
#else
  // Resident memory: a body is kept in mapped blocks of its own, not on the heap.
  auto in_use = [] {
    // The first two numbers in statm are the total and the resident size, both in pages, so the
    // second times the page size gives bytes.
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
  };
  const std::string url = "http://127.0.0.1:" + std::to_string(server().port()) +
                          "/partial?announce=268435456&send=33554432&hold=3";
  // Measured after server() has been called for the URL, so that starting the server does not
  // count as growth.
  const std::int64_t before = in_use();
  // The download blocks its caller, so it runs on another thread while this one measures midway.
  auto answer = std::async(std::launch::async, [&] { return get(url); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the 32 MiB have arrived
  const std::int64_t during = in_use();
  // 8 << 20 is 8 MiB, a quarter of the 32 MiB sent by then: a body held in memory would go well
  // past it.
  EXPECT_LT(during - before, std::int64_t{8} << 20);
  // The server then closes the connection short of the announced length.
  EXPECT_EQ(answer.get(),
            Json("下载长度不一致：Content-Length 为 268435456，实际下载 33554432 字节").dump());
  EXPECT_FALSE(exists(out()));
#endif
}

TEST_F(DownloadFile, UntrustedCertificateIsASendFailure) {
  // A server of its own, with a certificate made for the test. The connection fails before there
  // is a response, so the text is the one for a failed send and does not mention the certificate.
  LocalServer tls(orvel::test::make_test_certificate());
  auto r = get(tls.url("/bytes/10"));
  EXPECT_EQ(r,
            Json("请求失败: error sending request for url (" + tls.url("/bytes/10") + ")").dump());
  EXPECT_FALSE(exists(out()));
}

TEST_F(DownloadFile, UnreachableServerIsASendFailure) {
  std::string url;
  {
    // The server ends with this block but the URL keeps its port, so nothing listens there when
    // the download starts.
    LocalServer gone;
    url = gone.url("/bytes/10");
  }
  EXPECT_EQ(get(url), Json("请求失败: error sending request for url (" + url + ")").dump());
}

TEST_F(DownloadFile, WriteFailuresCarryTheSystemText) {
  auto missing = run({{"url", server().url("/bytes/10")}, {"path", dir_.file("no/such/f")}});
  EXPECT_EQ(missing, Json("写入文件失败: No such file or directory (os error 2)").dump());
  // The missing parent folders are not created on the way to the failure.
  EXPECT_FALSE(exists(dir_.file("no")));

  // Here the output path is the folder itself. The numbers 2 and 21 in the expected texts are
  // Linux's ENOENT and EISDIR.
  auto folder = run({{"url", server().url("/bytes/10")}, {"path", dir_.path()}});
  EXPECT_EQ(folder, Json("写入文件失败: Is a directory (os error 21)").dump());
}

TEST_F(DownloadFile, ExistingFileIsReplaced) {
  // The long file comes first: reading back exactly "tiny" shows that the rest of the 5000 bytes
  // is gone, not left behind the 4 new ones.
  ASSERT_EQ(get(server().url("/bytes/5000")), "null");
  ASSERT_EQ(get(server().url("/status/200?body=tiny")), "null");
  EXPECT_EQ(read_file(out()), "tiny");
}

TEST_F(DownloadFile, ServerSeesExactlyTheseHeaders) {
  ASSERT_EQ(get(server().url("/echo")), "null");
  // The whole request is compared, so an extra header, such as a user agent or an accepted
  // encoding, would fail the test.
  EXPECT_EQ(read_file(out()), "GET /echo HTTP/1.1\nHost: 127.0.0.1:" +
                                  std::to_string(server().port()) + "\naccept: */*\n");
}

TEST_F(DownloadFile, ProxyFromTheEnvironmentAndItsBypass) {
  LocalServer proxy(std::nullopt, LocalServer::Mode::Proxy);
  ScopedEnv http("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
  ASSERT_EQ(get(server().url("/echo")), "null");
  // A request through a proxy carries the full URL in its first line, where a direct one has just
  // the path; Host still names the target server.
  EXPECT_EQ(read_file(out()), "PROXY\nGET " + server().url("/echo") +
                                  " HTTP/1.1\nHost: 127.0.0.1:" + std::to_string(server().port()) +
                                  "\naccept: */*\n");

  // http_proxy is still set, so the bypass has to win over it. As no_proxy appears between two
  // downloads, it takes effect only if the environment is looked at again for the second.
  ScopedEnv bypass("no_proxy", "localhost,127.0.0.1");
  ASSERT_EQ(get(server().url("/status/200?body=direct")), "null");
  EXPECT_EQ(read_file(out()), "direct");
}

TEST_F(DownloadFile, ArgumentErrorsNameUrlFirst) {
  const std::string url = server().url("/bytes/10");
  // The url is read before the path: with {"path": 5} the complaint is the absent url, not the
  // number. An absent key and a null are told apart, the first as missing and the second as a
  // wrong type. A bytes body has no keys to look in and gets a text of its own.
  struct Case {
    orvel::CommandBody body;
    std::string text;
  } cases[] = {
      {Json::object(),
       "invalid args `url` for command `download_file`: command download_file missing required "
       "key url"},
      {Json{{"path", 5}},
       "invalid args `url` for command `download_file`: command download_file missing required "
       "key url"},
      {Json{{"url", nullptr}, {"path", out()}},
       "invalid args `url` for command `download_file`: invalid type: null, expected a string"},
      {Json{{"url", url}},
       "invalid args `path` for command `download_file`: command download_file missing required "
       "key path"},
      {Json{{"url", url}, {"path", 7}},
       "invalid args `path` for command `download_file`: invalid type: integer `7`, expected a "
       "string"},
      {orvel::Bytes{1, 2, 3},
       "invalid args `url` for command `download_file`: command download_file expected a value "
       "for key url but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    auto r = fetch(c.body);
    EXPECT_EQ(r, Json(c.text).dump());
  }
  EXPECT_FALSE(exists(out()));
}

std::size_t thread_count() {
  std::size_t n = 0;
  // /proc/self/task holds one entry for each thread of this process.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// Downloads waiting on a server that never answers hold no thread each (more of them than the
// runtime has blocking threads), and a loop that ends answers each of them once.
TEST_F(DownloadFile, WaitingDownloadsHoldNoThreadAndEachIsAnsweredOnceWhenTheLoopEnds) {
  constexpr std::size_t kWaiting = 600;
  // Two descriptors for each download and 256 to spare, 1456 in all. A system that does not grant
  // them skips the test.
  if (!orvel::test::allow_descriptors(2 * kWaiting + 256)) GTEST_SKIP() << "too few descriptors";
  orvel::test::StalledServer stalled;
  // A loop for this test alone, passed to the downloads through their options, so that shutting it
  // down ends these downloads and no others.
  auto loop = orvel::http::Loop::create();
  // Counted once the server and the loop exist, so that threads they have already started are not
  // taken for growth.
  const std::size_t threads_before = thread_count();
  std::mutex lock;
  std::vector<std::string> answers;
  for (std::size_t i = 0; i < kWaiting; ++i) {
    const auto call =
        download_call(Json{{"url", stalled.url("/" + std::to_string(i))}, {"path", out()}});
    orvel::CommandReply reply(orvel::CallerView{1, "main", "main"}, "download_file", 1, 2,
                              [&](const orvel::CallerView&, std::string_view, orvel::Answer a,
                                  orvel::CallbackId, orvel::CallbackId) {
                                std::lock_guard guard(lock);
                                answers.push_back(answer_text(a));
                              });
    orvel::http::ClientOptions options;
    options.loop = loop;
    auto now = download_file(orvel::ArgReader(call, call.command), reply, std::move(options));
    // Deferred means the command has kept a copy of the reply and will answer through it; the
    // local one ends with this round of the loop.
    ASSERT_TRUE(now && std::holds_alternative<orvel::Deferred>(now.value()));
  }
  // Waits up to 2000 * 10 ms = 20 s for the connections to arrive; the assertion below tells
  // whether they did.
  for (int i = 0; i < 2000 && stalled.accepted() < kWaiting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(stalled.accepted(), kWaiting);
  // A thread for each download would add 600; the 2 leaves room for a few helpers.
  EXPECT_LE(thread_count(), threads_before + 2);
  {
    // The guard must be gone before the shut-down below: the responders take the same mutex, and
    // holding it here would block them.
    std::lock_guard guard(lock);
    // A reply dropped by the command would have rejected itself and be listed here.
    EXPECT_TRUE(answers.empty());
  }

  loop->shut_down();
  std::lock_guard guard(lock);
  // Read straight after the shut-down with no wait, so the answers must be in before it returns. A
  // lost answer leaves fewer than 600, a double one makes more.
  ASSERT_EQ(answers.size(), kWaiting);
  for (const auto& a : answers) EXPECT_EQ(a, Json("请求失败: Request canceled").dump());
  EXPECT_FALSE(exists(out()));
}

// The way the page's call arrives: the program's command handler takes it and the task
// delivers through the reply's responder.
struct Captured {
  std::string command;
  orvel::Answer answer;
  orvel::CallbackId ok, err;
};

// Returns while the download may still be running; the promise is shared because the responder can
// outlive this call.
std::future<Captured> dispatch(orvel::CommandCall call) {
  auto promise = std::make_shared<std::promise<Captured>>();
  auto future = promise->get_future();
  orvel::CommandReply reply(
      orvel::CallerView{1, "main", "main"}, "download_file", 11, 12,
      [promise](const orvel::CallerView&, std::string_view command, orvel::Answer answer,
                orvel::CallbackId ok, orvel::CallbackId err) {
        promise->set_value({std::string(command), std::move(answer), ok, err});
      });
  // Static, so that the list and the entry found in it outlast a task that is still running after
  // this returns.
  static const orvel::CommandList commands = orvel::program::command_dispatch();
  const orvel::CommandEntry* entry = orvel::find_command(commands, "download_file");
  EXPECT_NE(entry, nullptr);
  EXPECT_EQ(entry->mode, orvel::RunMode::Task);
  // The context carries no shell (the nullptr), so the handler has to do its work without one.
  orvel::run_command(*entry, std::make_shared<orvel::CommandContext>(
                                 orvel::CommandContext{std::move(call), reply, nullptr}));
  return future;
}

TEST_F(DownloadFile, ThroughTheCommandHandlerResolvesNullOrRejectsWithText) {
  // Both downloads are started before either is waited for, so they may overlap; they write to
  // different paths to keep their results apart.
  auto ok = dispatch(download_call(Json{{"url", server().url("/bytes/777")}, {"path", out()}}));
  auto bad =
      dispatch(download_call(Json{{"url", server().url("/status/404")}, {"path", out() + "2"}}));
  // The wait has a limit, so a call that gets no answer fails the test and does not hang it.
  ASSERT_EQ(ok.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_EQ(bad.wait_for(std::chrono::seconds(20)), std::future_status::ready);

  Captured a = ok.get();
  EXPECT_EQ(a.command, "download_file");
  // 11 and 12 are the ids given to the reply in dispatch, passed through unchanged with the
  // answer.
  EXPECT_EQ(a.ok, 11u);
  EXPECT_EQ(a.err, 12u);
  ASSERT_TRUE(std::holds_alternative<orvel::ResolvedJson>(a.answer));
  EXPECT_EQ(std::get<orvel::ResolvedJson>(a.answer).text, "null");
  // Read as soon as the answer is in: the file must be complete before the call resolves.
  EXPECT_EQ(read_file(out()), pattern(777));

  Captured b = bad.get();
  ASSERT_TRUE(std::holds_alternative<orvel::Rejected>(b.answer));
  EXPECT_EQ(std::get<orvel::Rejected>(b.answer).value, Json("HTTP 状态码错误: 404 Not Found"));
  EXPECT_FALSE(exists(out() + "2"));
}

}  // namespace
}  // namespace orvel::program
