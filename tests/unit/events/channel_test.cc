// Page channels: the argument form, inline and parked messages, the fetch command, the end
// message, and the bounds on data the page has not taken.
#include <gtest/gtest.h>

#include <regex>

#include "shell/core/command_list.h"
#include "shell/events/channel_part.h"
#include "shell/events/id_counter.h"
#include "shell/events/page_channel.h"
#include "shell/events/pending_channel_data.h"
#include "shell/events/window_events.h"
#include "tests/unit/events/events_fixture.h"

namespace orvel::test {
namespace {

// Written with its plain `:` and `|`; the fixture's call() percent-encodes them.
constexpr const char* kFetch = "plugin:__ORVEL_CHANNEL__|fetch";

// A JSON string value whose text is exactly `size` bytes (the quotes included).
Json json_of_size(std::size_t size) { return Json(std::string(size - 2, 'a')); }

// The data id in a fetch script, or -1.
long long fetched_id(const std::string& script) {
  // Matches the header as a fetch script writes it, so `'Orvel-Channel-Id': "12"` gives 12. An
  // inline message has no such header and gives -1, which is how the tests tell the two forms
  // apart.
  static const std::regex id(R"re('Orvel-Channel-Id': "(\d+)")re");
  std::smatch m;
  if (!std::regex_search(script, m, id)) return -1;
  return std::stoll(m[1]);
}

// Makes channels on the fixture's main web view. A message becomes a script through queued work,
// so last_script runs that work before it reads the newest script.
class ChannelTest : public EventsTest {
 protected:
  PageChannel channel(CallbackId id = 77) { return PageChannel(shell_, view_, id); }
  // The script the last message became.
  std::string last_script() {
    platform_.run_pending();
    return scripts().empty() ? std::string() : scripts().back();
  }
};

// The limits are 8192 bytes of JSON text, quotes included, and 1024 raw bytes. A body of exactly
// that size is parked for fetching; one byte less stays inline.
TEST_F(ChannelTest, InlineUpToTheLimitsAndFetchedAbove) {
  struct Case {
    bool bytes;
    std::size_t size;
    bool inline_expected;
  };
  // The smallest JSON row is 2, the quotes of an empty string. json_of_size subtracts them from an
  // unsigned size, so a smaller row would wrap round to a huge length.
  const Case cases[] = {{false, 2, true},       {false, 8191, true}, {false, 8192, false},
                        {false, 100000, false}, {true, 0, true},     {true, 1023, true},
                        {true, 1024, false},    {true, 65536, false}};
  // One channel serves all rows, so its index must go on counting across JSON and bytes, inline
  // and parked.
  const auto ch = channel();
  std::uint32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE((c.bytes ? "bytes " : "json ") + std::to_string(c.size));
    ASSERT_TRUE(c.bytes ? ch.send_bytes(Bytes(c.size, 7)) : ch.send(json_of_size(c.size)));
    const std::string script = page_call(last_script());
    const std::string at = std::to_string(index++);
    if (c.inline_expected) {
      // The bytes form is a JavaScript object literal and the JSON form is compact JSON text, so
      // each has its own head and tail. Only the ends are compared, since the middle can be
      // thousands of characters long.
      const std::string head = c.bytes
                                   ? "window.__ORVEL_INTERNALS__.runCallback(77, { message: new "
                                     "Uint8Array(["
                                   : "window.__ORVEL_INTERNALS__.runCallback(77, {\"message\":\"";
      const std::string tail = c.bytes ? ", index: " + at + " })" : ",\"index\":" + at + "})";
      EXPECT_TRUE(script.starts_with(head)) << script.substr(0, 120);
      EXPECT_TRUE(script.ends_with(tail)) << script.substr(script.size() - 40);
      EXPECT_EQ(fetched_id(script), -1);
    } else {
      EXPECT_NE(fetched_id(script), -1) << script;
      EXPECT_NE(script.find("invoke(JSON.parse('\"plugin:__ORVEL_CHANNEL__|fetch\"')"),
                std::string::npos)
          << script;
      EXPECT_NE(script.find("runCallback(77, {"), std::string::npos);
      // The counter has already moved on: for the 8192-byte JSON row it is 3, while the message
      // carries 2.
      EXPECT_NE(script.find("index: " + std::to_string(index - 1)), std::string::npos);
    }
  }
}

TEST_F(ChannelTest, InlineMessagesCarryTheirValues) {
  const auto ch = channel(5);
  ASSERT_TRUE(ch.send(Json{{"a", 1}}));
  EXPECT_EQ(page_call(last_script()),
            R"(window.__ORVEL_INTERNALS__.runCallback(5, {"message":{"a":1},"index":0}))");
  // The bytes appear as decimal numbers, and `.buffer` hands the callback an ArrayBuffer in place
  // of the typed array. The index goes on from the JSON message before it.
  ASSERT_TRUE(ch.send_bytes(Bytes{0, 255, 16}));
  EXPECT_EQ(
      page_call(last_script()),
      "window.__ORVEL_INTERNALS__.runCallback(5, { message: new Uint8Array([0,255,16]).buffer, "
      "index: 1 })");
}

TEST_F(ChannelTest, ParkedBodiesAreFetchedOnceAsTheirKind) {
  const auto ch = channel();
  const Json big = json_of_size(9000);
  ASSERT_TRUE(ch.send(big));
  const auto json_id = fetched_id(last_script());
  // Both bodies are parked before either is fetched, so each id has to lead to its own body and
  // content type.
  ASSERT_TRUE(ch.send_bytes(Bytes(2000, 9)));
  const auto bytes_id = fetched_id(last_script());
  ASSERT_GE(json_id, 0);
  ASSERT_GE(bytes_id, 0);

  auto r = call(kFetch, "null", {{"Orvel-Channel-Id", std::to_string(json_id)}});
  EXPECT_EQ(answer(r), "ok " + big.dump());
  EXPECT_EQ(r->response_header("Content-Type"), "application/json");
  // "+" before the number is accepted.
  r = call(kFetch, "null", {{"Orvel-Channel-Id", "+" + std::to_string(bytes_id)}});
  EXPECT_EQ(r->response_header("Orvel-Response"), "ok");
  EXPECT_EQ(r->response_header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(r->response_body(), Bytes(2000, 9));
  // Handed out at most once.
  r = call(kFetch, "null", {{"Orvel-Channel-Id", std::to_string(json_id)}});
  EXPECT_EQ(answer(r), "error \"data not found\"");
}

TEST_F(ChannelTest, FetchRefusesAHeaderThatIsNotADataId) {
  const auto ch = channel();
  ASSERT_TRUE(ch.send(json_of_size(8192)));
  const auto id = fetched_id(last_script());
  ASSERT_GE(id, 0);
  // The number must fit 32 bits, and 4294967296 is one too many. Blanks, a minus, a lone plus and
  // a hex prefix are refused as well: the whole header has to be decimal digits, with at most a
  // plus in front.
  for (const char* bad : {"-1", "abc", "", "+", "4294967296", " 1", "1 ", "0x1"}) {
    SCOPED_TRACE(bad);
    auto r = call(kFetch, "null", {{"Orvel-Channel-Id", bad}});
    EXPECT_EQ(answer(r), "error \"missing channel id header\"");
  }
  // A call without the header gets the same error as one with a malformed value.
  EXPECT_EQ(answer(call(kFetch, "null")), "error \"missing channel id header\"");
  // None of them took the entry.
  EXPECT_EQ(answer(call(kFetch, "null", {{"Orvel-Channel-Id", std::to_string(id)}})),
            "ok " + json_of_size(8192).dump());
}

TEST_F(ChannelTest, FetchIsNotRefusedForAnotherOriginButOnlyServesItsOwnView) {
  const auto ch = channel();
  ASSERT_TRUE(ch.send(json_of_size(8192)));
  const auto id = std::to_string(fetched_id(last_script()));
  const auto other = add_view("other");
  // This error comes from looking up the data, not from the access check, which refuses this view
  // the event commands. The failed try must leave the entry in place for the view that owns it.
  EXPECT_EQ(answer(call(kFetch, "null", {{"Orvel-Channel-Id", id}}, other)),
            "error \"data not found\"");
  EXPECT_EQ(answer(call(kFetch, "null", {{"Orvel-Channel-Id", id}})),
            "ok " + json_of_size(8192).dump());
}

TEST_F(ChannelTest, TheEndMessageFollowsTheLastMessageWithItsIndex) {
  {
    // Copies share one index and one life. The three sends through the copy take indices 0 to 2,
    // and the end message follows with 3 once the block has destroyed both copies.
    const auto ch = channel(9);
    auto copy = ch;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(copy.send(Json(i)));
  }
  platform_.run_pending();
  ASSERT_EQ(scripts().size(), 4u);
  EXPECT_EQ(page_call(scripts()[2]),
            R"(window.__ORVEL_INTERNALS__.runCallback(9, {"message":2,"index":2}))");
  EXPECT_EQ(page_call(scripts()[3]),
            R"(window.__ORVEL_INTERNALS__.runCallback(9, {"end":true,"index":3}))");
}

TEST_F(ChannelTest, AChannelWhoseViewHasGoneFailsItsNextSend) {
  const auto ch = channel();
  platform_.destroy_window(window_);
  shell_->forget_window(window_);
  // The first send after the loss still succeeds. The channel learns that its view has gone when
  // the queued work runs, so run_pending has to come before the send that is expected to fail.
  EXPECT_TRUE(ch.send(Json(1)));
  platform_.run_pending();
  auto r = ch.send(Json(2));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kChannelGoneText);
}

// A channel named by a document ends with it: after a reload nothing of it, not even its end
// message, reaches the new document, and the sender hears of it at its next message. A channel
// named without a document follows whichever one the web view shows.
TEST_F(ChannelTest, AChannelOfADocumentThatHasEndedFailsItsNextSend) {
  CommandCall call;
  call.command = "fetch_read_body";
  call.body = Json{{"streamChannel", "__CHANNEL__:12"}};
  call.view.id = view_;
  // Naming the current document ties the channel read from the argument to it. The channels that
  // channel() makes name none.
  call.view.document = shell_->document_of(view_);
  // The reply callback does nothing, because the test uses the context only to read its arguments.
  CommandContext context{std::move(call), CommandReply({}, "x", 0, 0, [](auto&&...) {}), shell_};
  auto named = context.args().required<PageChannel>("streamChannel");
  ASSERT_TRUE(named);
  const auto any = channel(13);
  ASSERT_TRUE(named->send(Json(1)));
  platform_.run_pending();
  ASSERT_EQ(scripts().size(), 1u);

  // The document ends while the web view stays, so channel 13 still has somewhere to deliver.
  document_ended(*shell_, view_);
  // Accepted although its document has ended: the message is dropped when its queued work runs,
  // and only the send after that is refused.
  EXPECT_TRUE(named->send(Json(2)));
  EXPECT_TRUE(any.send(Json(2)));
  platform_.run_pending();
  auto refused = named->send(Json(3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kChannelGoneText);
  named.value() = channel(14);  // the last copy of channel 12 goes: its end is not sent
  platform_.run_pending();
  std::vector<std::string> calls;
  for (const auto& script : scripts()) calls.push_back(page_call(script));
  // Channel 12's second message is missing, and so is its end. Channel 13 starts at index 0
  // because each channel keeps its own count; it and channel 14 are still alive, so neither has
  // sent an end message.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       R"(window.__ORVEL_INTERNALS__.runCallback(12, {"message":1,"index":0}))",
                       R"(window.__ORVEL_INTERNALS__.runCallback(13, {"message":2,"index":0}))"}));
}

TEST_F(ChannelTest, ChannelArgumentForms) {
  struct Case {
    Json value;
    std::string expect;  // the callback id, or the error detail
  };
  // Ids follow the same number rule as the fetch header: 32 bits, decimal, an optional plus. A
  // value that is not a string is refused for its type before its text is looked at.
  const Case cases[] = {
      {"__CHANNEL__:5", "5"},
      {"__CHANNEL__:+5", "5"},
      {"__CHANNEL__:4294967295", "4294967295"},
      {"__CHANNEL__:4294967296", invalid_channel_text("__CHANNEL__:4294967296")},
      {"__CHANNEL__:5x", invalid_channel_text("__CHANNEL__:5x")},
      {"__CHANNEL__:", invalid_channel_text("__CHANNEL__:")},
      {"__CHANNEL__:-1", invalid_channel_text("__CHANNEL__:-1")},
      {"__CHANNEL__: 1", invalid_channel_text("__CHANNEL__: 1")},
      {"CHANNEL:5", invalid_channel_text("CHANNEL:5")},
      {5, "invalid type: integer `5`, expected a string"},
  };
  // The table builds its expected errors with this same function, so the wording is checked here
  // once against a literal.
  EXPECT_EQ(invalid_channel_text("x"),
            "invalid channel value `x`, expected a string in the `__CHANNEL__:ID` format");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    CommandCall call;
    call.command = "fetch_read_body";
    call.body = Json{{"streamChannel", c.value}};
    call.view.id = view_;
    CommandContext context{std::move(call), CommandReply({}, "x", 0, 0, [](auto&&...) {}), shell_};
    auto r = context.args().required<PageChannel>("streamChannel");
    if (r) {
      EXPECT_EQ(std::to_string(r->id()), c.expect);
      EXPECT_EQ(r->webview(), view_);
    } else {
      EXPECT_EQ(r.error(),
                "invalid args `streamChannel` for command `fetch_read_body`: " + c.expect);
    }
  }
  // The accepted channels went out of scope with their loop turns; the work this queued is run
  // while the test's objects still exist.
  platform_.run_pending();
}

// Room is reserved first, and parking a body adds nothing to the count. With 1000 in all, 600
// reserved leaves 400: 401 is refused without changing the count and 300 is accepted, which makes
// 900. Taking the first body gives back 600 and leaves 300, and dropping view 2 brings it to 0.
TEST(PendingChannelDataTest, CountsBytesUntilTakenAndDropsAViewsEntries) {
  PendingChannelData store(1000);
  ASSERT_TRUE(store.reserve(600));
  EXPECT_FALSE(store.reserve(401));
  const auto a = store.park(1, Bytes(600, 1));
  ASSERT_TRUE(store.reserve(300));
  const auto b = store.park(2, JsonText{std::string(300, 'x')});
  EXPECT_EQ(store.reserved(), 900u);
  EXPECT_FALSE(store.take(a, 2));  // not for another view
  ASSERT_TRUE(store.take(a, 1));
  EXPECT_FALSE(store.take(a, 1));
  EXPECT_EQ(store.reserved(), 300u);
  store.drop_view(2);
  EXPECT_FALSE(store.take(b, 2));
  EXPECT_EQ(store.reserved(), 0u);
  EXPECT_EQ(store.size(), 0u);
}

// next() hands out the current value and then steps on, so a counter started at the largest 32-bit
// number gives that number once and then 0.
TEST(IdCounterTest, StartsAtZeroAndWraps) {
  IdCounter fresh;
  EXPECT_EQ(fresh.next(), 0u);
  EXPECT_EQ(fresh.next(), 1u);
  IdCounter near_end(4294967295u);
  EXPECT_EQ(near_end.next(), 4294967295u);
  EXPECT_EQ(near_end.next(), 0u);
}

}  // namespace
}  // namespace orvel::test
