#include "shell/core/command_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orvel {
namespace {

// What a reply delivered, and on which thread. The state is shared with the responder, which
// may still be finishing on a worker thread when the test goes on.
struct Delivery {
  struct State {
    std::mutex lock;
    std::condition_variable done;
    int count = 0;
    Answer answer;
    std::thread::id thread;
  };
  std::shared_ptr<State> s = std::make_shared<State>();

  CommandReply reply() {
    return CommandReply(
        {1, "main", "main"}, "cmd", 1, 2,
        [s = s](const CallerView&, std::string_view, Answer a, CallbackId, CallbackId) {
          std::lock_guard<std::mutex> g(s->lock);
          ++s->count;
          s->answer = std::move(a);
          s->thread = std::this_thread::get_id();
          s->done.notify_all();
        });
  }
  bool wait() {
    std::unique_lock<std::mutex> g(s->lock);
    return s->done.wait_for(g, std::chrono::seconds(10), [&] { return s->count > 0; });
  }
};

std::shared_ptr<CommandContext> context_for(Delivery& d, Json body = Json::object()) {
  CommandCall call;
  call.command = "cmd";
  call.body = std::move(body);
  return std::make_shared<CommandContext>(CommandContext{std::move(call), d.reply(), nullptr});
}

TEST(CommandList, LookupIsByExactName) {
  const CommandList list = {{"read_file", RunMode::Task, nullptr},
                            {"read", RunMode::Main, nullptr}};
  EXPECT_EQ(find_command(list, "read")->mode, RunMode::Main);
  EXPECT_EQ(find_command(list, "read_file")->mode, RunMode::Task);
  EXPECT_EQ(find_command(list, "Read"), nullptr);
  EXPECT_EQ(find_command(list, ""), nullptr);
}

TEST(CommandList, EachModeRunsWhereItSaysAndAnswersOnce) {
  struct Case {
    RunMode mode;
    bool on_caller_thread;
  };
  for (const Case& c :
       {Case{RunMode::Main, true}, Case{RunMode::Task, false}, Case{RunMode::Blocking, false}}) {
    Delivery d;
    const CommandEntry entry{"cmd", c.mode, [](CommandContext& ctx) -> CommandResult {
                               auto n = ctx.args().required<int>("n");
                               if (!n) return unexpected(Json(n.error()));
                               return Json(*n * 2);
                             }};
    run_command(entry, context_for(d, Json{{"n", 21}}));
    ASSERT_TRUE(d.wait());
    EXPECT_EQ(d.s->count, 1);
    EXPECT_EQ(std::get<ResolvedJson>(d.s->answer).text, "42");
    EXPECT_EQ(d.s->thread == std::this_thread::get_id(), c.on_caller_thread);
  }
}

TEST(CommandList, ResultFormsReachTheReply) {
  Delivery bytes, error, deferred;
  run_command({"b", RunMode::Main,
               [](CommandContext&) -> CommandResult {
                 return Bytes{1, 2};
               }},
              context_for(bytes));
  EXPECT_EQ(std::get<ResolvedBytes>(bytes.s->answer).bytes, (Bytes{1, 2}));
  run_command({"e", RunMode::Main,
               [](CommandContext& c) -> CommandResult {
                 auto missing = c.args().required<std::string>("path");
                 return unexpected(Json(missing.error()));
               }},
              context_for(error));
  EXPECT_EQ(std::get<Rejected>(error.s->answer).value,
            Json("invalid args `path` for command `cmd`: command cmd missing required key path"));
  // A deferred command answers later through the reply it kept.
  CommandReply kept = context_for(deferred)->reply;
  run_command({"d", RunMode::Main,
               [&](CommandContext& c) -> CommandResult {
                 kept = c.reply;
                 return Deferred{};
               }},
              context_for(deferred));
  EXPECT_EQ(deferred.s->count, 1);  // only the first, unused context's reply was dropped
  EXPECT_EQ(std::get<Rejected>(deferred.s->answer).value, Json(std::string(kDroppedReplyText)));
}

TEST(CommandList, DeferredReplyThatIsDroppedRejects) {
  Delivery d;
  // A task holds on to its entry while it runs: the entry outlives it, as a plugin's list does.
  const CommandEntry entry{"d", RunMode::Task,
                           [](CommandContext&) -> CommandResult { return Deferred{}; }};
  run_command(entry, context_for(d));
  ASSERT_TRUE(d.wait());
  EXPECT_EQ(std::get<Rejected>(d.s->answer).value, Json(std::string(kDroppedReplyText)));
}

// A large body is let go on a worker once a main-thread command has settled: the command still
// reads all of it, and a context that someone else holds keeps it.
TEST(CommandList, ALargeBodyIsWholeForItsCommandAndKeptWhileItsContextIsHeld) {
  const CommandEntry count{"count", RunMode::Main, [](CommandContext& c) -> CommandResult {
                             return Json(std::get<Json>(c.call.body).size());
                           }};
  for (const bool held : {false, true}) {
    Delivery d;
    auto context = context_for(d, Json::array());
    auto& items = std::get<Json>(context->call.body);
    for (int i = 0; i < 100000; ++i) items.push_back(i);
    context->call.body_size = 2 << 20;
    std::shared_ptr<CommandContext> kept = held ? context : nullptr;
    run_command(count, std::move(context));
    EXPECT_EQ(std::get<ResolvedJson>(d.s->answer).text, "100000");
    if (held) {
      EXPECT_EQ(std::get<Json>(kept->call.body).size(), 100000u);
    }
  }
}

TEST(CommandListDeathTest, ACommandThatThrowsIsAPanic) {
  for (RunMode mode : {RunMode::Main, RunMode::Task, RunMode::Blocking}) {
    // The entry outlives the task that runs it, as a plugin's list does.
    const CommandEntry entry{"boom", mode, [](CommandContext&) -> CommandResult {
                               throw std::runtime_error("invariant broken");
                             }};
    EXPECT_EXIT(
        {
          Delivery d;
          run_command(entry, context_for(d));
          std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        testing::ExitedWithCode(101), "panicked at .*\ninvariant broken");
  }
}

TEST(ExpectedDeathTest, ReadingTheWrongSideIsFatalInEveryBuild) {
  Expected<int> error = unexpected(std::string("no"));
  EXPECT_EXIT((void)error.value(), testing::ExitedWithCode(101), "value of an error result");
  Expected<int> value = 1;
  EXPECT_EXIT((void)value.error(), testing::ExitedWithCode(101), "error of a successful result");
}

}  // namespace
}  // namespace orvel
