// The end of the process: the shell lets go of the platform when the event loop ends, work
// queued for the main thread then never runs, and the process-wide stores that tasks use stay
// usable while static objects are destroyed after main has returned (detached tasks may still
// be running then).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shell/core/shell.h"
#include "shell/events/pending_channel_data.h"
#include "shell/platform/headless/headless_platform.h"
#include "shell/plugins/fs/call_scope.h"
#include "shell/plugins/fs/path_scope.h"
#include "shell/plugins/http/url_scope.h"
#include "shell/plugins/opener/url_rules.h"
#include "shell/plugins/shell/programs.h"
#include "shell/support/urlpattern/urlpattern.h"

namespace orvel {
namespace {

using platform::HeadlessPlatform;

std::shared_ptr<Shell> make_shell(HeadlessPlatform& platform) {
  return std::make_shared<Shell>(platform, AppContext{},
                                 LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
}

TEST(Teardown, WorkQueuedForTheMainThreadNeverRunsOnceTheShellHasShutDown) {
  HeadlessPlatform platform;
  auto shell = make_shell(platform);
  auto witness = std::make_shared<int>(0);
  int ran = 0;
  shell->post_to_main([&ran, witness] { ++ran; });  // queued while the loop ran
  shell->shut_down();
  shell->post_to_main([&ran, witness] { ++ran; });  // posted afterwards
  platform.run_pending();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(witness.use_count(), 1);  // both were destroyed unrun
}

TEST(TeardownDeathTest, ThePlatformIsReachedOnlyOnTheMainThreadWhileTheLoopRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void(Shell&)> reach;
    const char* report;
  };
  const Case cases[] = {
      {"after the loop",
       [](Shell& s) {
         s.shut_down();
         (void)s.platform();
       },
       "the platform was reached after the event loop had ended"},
      {"from a worker", [](Shell& s) { std::thread([&s] { (void)s.platform(); }).join(); },
       "the platform was reached from a thread other than the main one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessPlatform platform;
    auto shell = make_shell(platform);
    EXPECT_EQ(&shell->platform(), &platform);
    EXPECT_EXIT(c.reach(*shell), testing::ExitedWithCode(101), c.report);
  }
}

// What a task that is still running after main has returned does: `after` runs on a thread of
// its own (a worker's own thread-local objects are not destroyed when the process ends) once
// the process's static objects have been destroyed. It ends the process with 0 when what it
// used still held, with 3 when it did not (a crash ends it by its signal).
std::function<bool()>* g_after_exit = nullptr;

void run_after_exit() {
  bool held = false;
  std::thread([&held] { held = (*g_after_exit)(); }).join();
  std::fflush(stdout);
  std::_Exit(held ? 0 : 3);
}

// Registered before `before` makes the stores, so that it runs after their destruction would.
[[noreturn]] void end_process_between(const std::function<void()>& before,
                                      std::function<bool()> after) {
  g_after_exit = new std::function<bool()>(std::move(after));
  std::atexit(run_after_exit);
  before();
  std::exit(0);
}

TEST(TeardownDeathTest, StoresThatTasksUseOutliveTheEndOfMain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void()> before;
    std::function<bool()> after;
  };
  static std::uint32_t parked = 0;
  const Case cases[] = {
      {"channel data parked for a page",
       [] {
         if (!pending_channel_data().reserve(200)) return;
         parked = pending_channel_data().park(7, JsonText{std::string(200, 'x')});
       },
       [] {
         auto body = pending_channel_data().take(parked, 7);
         return body && body_size(*body) == 200 && pending_channel_data().reserved() == 0;
       }},
      {"the file-system plugin's scope of picked paths",
       [] { fs::allow_picked_path("/nonexistent/orvel-teardown/first.txt", fs::PickedPath::File); },
       [] {
         fs::allow_picked_path("/nonexistent/orvel-teardown/second.txt", fs::PickedPath::File);
         return fs::app_path_scope().allows("/nonexistent/orvel-teardown/first.txt") &&
                fs::app_path_scope().allows("/nonexistent/orvel-teardown/second.txt");
       }},
      {"URL patterns compiled and matched",
       [] { (void)UrlPattern::create("https://*.example.test/a/:id"); },
       [] {
         auto pattern = UrlPattern::create("https://*.example.test/a/:id");
         return pattern && pattern->test("https://www.example.test/a/7") &&
                !pattern->test("https://www.example.test/b/7");
       }},
      {"the scope readers of the file-system, HTTP and opener plugins",
       [] {
         (void)fs::fs_scope_kind(), (void)http_plugin::url_scope_kind();
         (void)opener::url_scope_kind();
       },
       [] {
         ScopeLists path, url;
         path.allow.push_back(ScopeEntry::string("/data/**"));
         url.allow.push_back(ScopeEntry::map_of("url", ScopeEntry::string("https://a.test/*")));
         return fs::fs_scope_kind().decode(path).has_value() &&
                http_plugin::url_scope_kind().decode(url).has_value() &&
                opener::url_scope_kind().decode(url).has_value();
       }},
      {"the shell plugin's table of programs", [] { (void)shell_plugin::find_program("firefox"); },
       [] {
         auto firefox = shell_plugin::find_program("Firefox");
         return firefox && firefox->command == std::vector<std::string>{"firefox"};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(end_process_between(c.before, c.after), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace orvel
