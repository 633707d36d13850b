// continue_in: a command's work moved to the main thread (or from there to a task) answers its
// call exactly once, also when the shell has shut down and the work never runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "shell/core/command_list.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"

namespace orvel {
namespace {

// The answers a call got, as its responder saw them. Shared with the responder, which may run
// on another thread.
struct Answers {
  std::mutex lock;
  int count = 0;
  std::string last;  // "ok <json>" or "error <json>"
};

class ContinueIn : public ::testing::Test {
 protected:
  // Runs the entry as the bridge would, for a call whose answers go to `answers`.
  void start(const CommandEntry& entry, const std::shared_ptr<Answers>& answers) {
    CommandCall call;
    call.command = std::string(entry.name);
    call.view = {1, "main", "main"};
    CommandReply reply(
        call.view, call.command, 1, 2,
        [answers](const CallerView&, std::string_view, Answer a, CallbackId, CallbackId) {
          std::lock_guard<std::mutex> guard(answers->lock);
          ++answers->count;
          if (auto* j = std::get_if<ResolvedJson>(&a))
            answers->last = "ok " + j->text;
          else if (auto* r = std::get_if<Rejected>(&a))
            answers->last = "error " + r->value.dump();
        });
    run_command(entry, std::make_shared<CommandContext>(
                           CommandContext{std::move(call), std::move(reply), shell_}));
  }

  // Runs the main loop until the call has an answer (or ten seconds pass), then a little longer
  // so that a second answer would show.
  std::string settle(const std::shared_ptr<Answers>& answers) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      platform_.run_pending();
      std::lock_guard<std::mutex> guard(answers->lock);
      if (answers->count > 0) break;
    }
    for (int i = 0; i < 5; ++i) {
      platform_.run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard<std::mutex> guard(answers->lock);
    return answers->last;
  }

  platform::HeadlessPlatform platform_;
  std::shared_ptr<Shell> shell_ = std::make_shared<Shell>(
      platform_, AppContext{}, LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
};

// Every form of the work's result settles the call once, on the main thread, with the context
// the command had (shared, not a copy).
TEST_F(ContinueIn, MainWorkRunsOnTheMainThreadAndAnswersOnce) {
  struct Case {
    const char* name;
    CommandFn work;
    std::string want;
  };
  const Case cases[] = {
      {"value", [](CommandContext&) -> CommandResult { return Json(7); }, "ok 7"},
      {"error", [](CommandContext&) -> CommandResult { return fail("no"); }, R"(error "no")"},
      {"deferred",
       [](CommandContext& c) -> CommandResult {
         c.reply.resolve_value(Json("later"));
         return Deferred{};
       },
       R"(ok "later")"},
  };
  for (const Case& c : cases) {
    auto answers = std::make_shared<Answers>();
    std::atomic<bool> on_main{false};
    std::atomic<const CommandContext*> task_context{nullptr};
    std::atomic<const CommandContext*> main_context{nullptr};
    const CommandEntry entry{c.name, RunMode::Task, [&](CommandContext& ctx) {
                               task_context = &ctx;
                               return continue_in(RunMode::Main, ctx, [&](CommandContext& m) {
                                 on_main = shell_->on_main_thread();
                                 main_context = &m;
                                 return c.work(m);
                               });
                             }};
    start(entry, answers);
    EXPECT_EQ(settle(answers), c.want) << c.name;
    EXPECT_EQ(answers->count, 1) << c.name;
    EXPECT_TRUE(on_main) << c.name;
    EXPECT_EQ(main_context.load(), task_context.load()) << c.name;
  }
}

// Work that the main thread hands on runs on a task, off the main thread, and answers there.
TEST_F(ContinueIn, MainWorkContinuesOnATask) {
  for (RunMode mode : {RunMode::Task, RunMode::Blocking}) {
    auto answers = std::make_shared<Answers>();
    std::atomic<bool> last_on_main{true};
    const CommandEntry entry{"hop", RunMode::Main, [&](CommandContext& ctx) {
                               return continue_in(mode, ctx, [&](CommandContext&) -> CommandResult {
                                 last_on_main = shell_->on_main_thread();
                                 return Json("done");
                               });
                             }};
    start(entry, answers);
    EXPECT_EQ(settle(answers), R"(ok "done")");
    EXPECT_EQ(answers->count, 1);
    EXPECT_FALSE(last_on_main);
  }
}

// Once the shell has shut down, main-thread work is dropped unrun and the call rejected, whether
// it was posted before the shut-down or after.
TEST_F(ContinueIn, WorkDroppedAtShutDownRejectsTheCall) {
  const std::string gone = "error " + Json(std::string(kMainGoneText)).dump();
  for (const bool posted_before : {true, false}) {
    auto answers = std::make_shared<Answers>();
    std::atomic<int> ran{0};
    std::atomic<bool> posted{false};
    const CommandEntry entry{"late", RunMode::Task, [&](CommandContext& ctx) {
                               auto result = continue_in(RunMode::Main, ctx, [&](CommandContext&) {
                                 ++ran;
                                 return CommandResult(Json(1));
                               });
                               posted = true;
                               return result;
                             }};
    if (!posted_before) shell_->shut_down();
    start(entry, answers);
    while (!posted) std::this_thread::yield();
    if (posted_before) shell_->shut_down();
    EXPECT_EQ(settle(answers), gone) << posted_before;
    EXPECT_EQ(answers->count, 1) << posted_before;
    EXPECT_EQ(ran, 0) << posted_before;
  }
}

// The shell's windows and web views belong to the main thread, as its platform does: reaching
// them from another thread stops the process.
using ShellDeathTest = ContinueIn;

TEST_F(ShellDeathTest, WindowsAndWebViewsAreTheMainThreadsOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::pair<const char*, std::function<void(Shell&)>> reads[] = {
      {"webviews", [](Shell& s) { (void)s.webview(1); }},
      {"windows", [](Shell& s) { (void)s.windows(); }},
      {"windows", [](Shell& s) { (void)s.window(1); }},
      {"web views", [](Shell& s) { (void)s.webviews(); }},
  };
  for (const auto& entry : reads) {
    const auto& read = entry.second;
    read(*shell_);  // the main thread may
    EXPECT_EXIT(
        {
          std::thread other([&] { read(*shell_); });
          other.join();
        },
        testing::ExitedWithCode(101), "the shell's (windows|web views) was reached from a thread")
        << entry.first;
  }
}

}  // namespace
}  // namespace orvel
