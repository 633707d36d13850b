/*
 * Checks that a command's reply hands its responder one answer, together with the command name and
 * callback ids it was made with. Each test builds a reply over a local record, answers it or lets
 * it go, and then reads the record. The reads take no lock and do not wait, because the responder
 * runs before the answering call, or the last copy's end, is over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/core/command.h"

namespace orvel {
namespace {

struct Captured {
  std::mutex lock;
  std::condition_variable done;
  int count = 0;
  Answer answer;
  CallbackId ok = 0, err = 0;
  std::string command;
};

// The responder keeps a reference to c, so c must outlive the reply and its copies; the tests
// declare c first for that reason.
CommandReply capturing_reply(Captured& c, std::string command = "cmd") {
  return CommandReply(
      {7, "main", "main"}, std::move(command), 11, 12,
      [&c](const CallerView& view, std::string_view cmd, Answer a, CallbackId ok, CallbackId err) {
        EXPECT_EQ(view.id, 7u);
        std::lock_guard<std::mutex> g(c.lock);
        ++c.count;
        c.answer = std::move(a);
        c.ok = ok;
        c.err = err;
        c.command = std::string(cmd);
        c.done.notify_all();
      });
}

TEST(CommandReply, ResolveValueSerialisesOnce) {
  Captured c;
  capturing_reply(c, "get_version").resolve_value(Json("1.0.0"));
  ASSERT_EQ(c.count, 1);
  EXPECT_EQ(std::get<ResolvedJson>(c.answer).text, "\"1.0.0\"");
  EXPECT_EQ(c.ok, 11u);
  EXPECT_EQ(c.err, 12u);
  EXPECT_EQ(c.command, "get_version");
}

TEST(CommandReply, ErrorValueIsRejection) {
  Captured c;
  capturing_reply(c).resolve_value(unexpected(Json("下载失败")));
  EXPECT_EQ(std::get<Rejected>(c.answer).value, Json("下载失败"));
}

TEST(CommandReply, FailedSerialisationRejectsWithItsText) {
  Captured c;
  // The bytes 0xFF and 0xFE occur in no UTF-8 text, so writing this string as JSON fails. The call
  // must still be answered, with the failure's text as its rejection.
  capturing_reply(c).resolve_value(Json(std::string("\xff\xfe")));
  const auto& rejected = std::get<Rejected>(c.answer);
  ASSERT_TRUE(rejected.value.is_string());
  EXPECT_NE(rejected.value.get<std::string>().find("UTF-8"), std::string::npos);
}

TEST(CommandReply, RefuseSendsTheTextAsString) {
  Captured c;
  capturing_reply(c).refuse("Command x not found");
  EXPECT_EQ(std::get<Rejected>(c.answer).value.dump(), "\"Command x not found\"");
}

TEST(CommandReply, CopiesShareOneSlot) {
  Captured c;
  CommandReply a = capturing_reply(c);
  CommandReply b = a;
  b.resolve_bytes({1, 2, 3});
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(std::get<ResolvedBytes>(c.answer).bytes, (Bytes{1, 2, 3}));
  // b has used up the slot that a shares, so a second answer ends the process, here the death
  // test's child.
  EXPECT_EXIT(a.refuse("again"), testing::ExitedWithCode(101), "resolver consumed");
}

TEST(CommandReply, ADroppedReplyRejectsItselfOnce) {
  Captured c;
  {
    // Three copies go in turn: gone first, then b and a at the closing brace. The last one to go
    // sends the rejection.
    CommandReply a = capturing_reply(c);
    CommandReply b = a;
    { CommandReply gone = b; }
    EXPECT_EQ(c.count, 0);  // copies remain
  }
  ASSERT_EQ(c.count, 1);
  EXPECT_EQ(std::get<Rejected>(c.answer).value, Json(std::string(kDroppedReplyText)));
  // An answered reply adds nothing when it goes.
  Captured d;
  // The temporary reply ends with this statement, so the count of 1 below covers both its answer
  // and its end.
  capturing_reply(d).resolve_value(Json(1));
  EXPECT_EQ(d.count, 1);
  EXPECT_EQ(std::get<ResolvedJson>(d.answer).text, "1");
}

}  // namespace
}  // namespace orvel
