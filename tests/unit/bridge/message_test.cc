// The script message handler "ipc": the message object, its failures, and reply scripts.
#include "shell/bridge/message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/unit/bridge/bridge_fixture.h"
#include "tests/unit/page_calls.h"

namespace orvel::test {
namespace {

// Sends script messages through the headless platform and checks what the bridge does with them:
// which script it evaluates in the page, and which call reaches a plugin or the command handler.
// The BridgeTest cases go the whole way, from message() to scripts(), with taken_ holding the
// calls delivered and kept_ the replies to be answered later. The ReplyScriptTest cases call
// reply_script directly, to pin the exact text for each size and kind of reply. Messages built by
// message_text are answered under id 21 when resolved and 22 when rejected.
constexpr const char* kRun = "window.__ORVEL_INTERNALS__.runCallback(";

// Dumping through Json quotes and escapes the text, so an error that contains a line break, such
// as the one for the header value a\nb, is expected as the two characters \n inside the literal.
std::string console_error(const std::string& text) {
  return "console.error(" + Json(text).dump() + ")";
}

// With `prefix` set, only the start of the script is compared, because the reader's own wording
// follows the position. The text must then hold nothing that JSON would escape, since it is
// compared unescaped.
struct BadMessage {
  const char* name;
  std::string text;
  std::string error;  // the console text, or its start when `prefix`
  bool prefix = false;
};

TEST_F(BridgeTest, MessageFailuresGoToTheConsoleOnly) {
  // The key as a quoted JSON string, ready to be spliced in as a member value.
  const std::string k = Json(kKey).dump();
  // Apart from the missing key, the object cases carry the right key, so the named fault is the
  // one reported. 4294967296 is 2^32, one more than a u32 can hold, and the short array has 4 of
  // the 6 elements.
  const std::vector<BadMessage> cases = {
      {"not JSON", "{", "parse error at line 1, column 2", true},
      {"missing cmd", R"({"callback":1,"error":2,"payload":{},"__ORVEL_INVOKE_KEY__":)" + k + "}",
       "missing field `cmd`"},
      {"missing payload",
       R"({"cmd":"echo","callback":1,"error":2,"__ORVEL_INVOKE_KEY__":)" + k + "}",
       "missing field `payload`"},
      {"missing key", R"({"cmd":"echo","callback":1,"error":2,"payload":{}})",
       "missing field `__ORVEL_INVOKE_KEY__`"},
      {"cmd twice",
       R"({"cmd":"echo","cmd":"echo","callback":1,"error":2,"payload":{},"__ORVEL_INVOKE_KEY__":)" +
           k + "}",
       "duplicate field `cmd`"},
      {"key twice",
       R"({"cmd":"echo","callback":1,"error":2,"payload":{},"__ORVEL_INVOKE_KEY__":)" + k +
           R"(,"__ORVEL_INVOKE_KEY__":)" + k + "}",
       "duplicate field `__ORVEL_INVOKE_KEY__`"},
      {"options.headers twice",
       R"({"cmd":"echo","callback":1,"error":2,"payload":{},"options":{"headers":{},"headers":{}},"__ORVEL_INVOKE_KEY__":)" +
           k + "}",
       "duplicate field `headers`"},
      {"cmd not a string",
       R"({"cmd":5,"callback":1,"error":2,"payload":{},"__ORVEL_INVOKE_KEY__":)" + k + "}",
       "invalid type: integer `5`, expected a string"},
      {"callback negative",
       R"({"cmd":"echo","callback":-1,"error":2,"payload":{},"__ORVEL_INVOKE_KEY__":)" + k + "}",
       "invalid value: integer `-1`, expected u32"},
      {"error too big",
       R"({"cmd":"echo","callback":1,"error":4294967296,"payload":{},"__ORVEL_INVOKE_KEY__":)" + k +
           "}",
       "invalid value: integer `4294967296`, expected u32"},
      {"bad header name",
       R"({"cmd":"echo","callback":1,"error":2,"payload":{},"options":{"headers":{"bad name":"v"}},"__ORVEL_INVOKE_KEY__":)" +
           k + "}",
       "invalid header `bad name` `v`"},
      {"bad header value",
       R"({"cmd":"echo","callback":1,"error":2,"payload":{},"options":{"headers":{"path":"a\nb"}},"__ORVEL_INVOKE_KEY__":)" +
           k + "}",
       "invalid header `path` `a\nb`"},
      {"array too short", R"(["echo",1,2,{}])",
       "invalid length 4, expected an array of 6 elements"},
      {"not an object", "5", "invalid type: integer `5`, expected struct Message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = scripts().size();
    message(c.text);
    // Must stop the test here on failure: back() below would otherwise read the previous case's
    // script, or an empty vector.
    ASSERT_EQ(scripts().size(), before + 1);
    const std::string& s = scripts().back();
    if (c.prefix) {
      EXPECT_EQ(s.rfind("console.error(\"" + c.error, 0), 0u) << s;
    } else {
      EXPECT_EQ(s, console_error(c.error));
    }
  }
  EXPECT_TRUE(taken_.empty());
}

TEST_F(BridgeTest, MessagesThatAreDroppedSilently) {
  // Not text, not UTF-8, from a frame without a usable URL, from a subframe that failed.
  ASSERT_TRUE(platform_.post_message("ipc", view_, kPage, true, std::nullopt));
  // The byte 0xff cannot occur in UTF-8, so this text fails before it is looked at as JSON.
  message(std::string("{\"cmd\":\"echo\xff\"}"));
  message(message_text("echo"), "", true);
  message(message_text("echo"), "not a url", true);
  // The same "{" from the main frame is reported on the console in the test above; here the frame
  // alone makes the difference.
  message("{", "https://other.test/frame.html", false);
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(taken_.empty());
}

TEST_F(BridgeTest, MessageCallsAndTheArrayForm) {
  // Repeats are tolerated in the payload and among unknown members such as `extra`, unlike `cmd`
  // or the key, whose repeats are refused in the failure cases above.
  message(
      R"({"cmd":"echo","callback":21,"error":22,"payload":{"a":1,"a":2},"options":{"headers":{"path":"%2Fx"},"customProtocolIpcBlocked":true},"extra":0,"extra":1,"__ORVEL_INVOKE_KEY__":")" +
      std::string(kKey) + "\"}");
  ASSERT_EQ(taken_.size(), 1u);
  // Inside the payload a repeated member keeps its last value.
  EXPECT_EQ(std::get<Json>(taken_[0].call.body), Json::parse(R"({"a":2})"));
  // The header value arrives with its percent escape intact, not decoded to "/x".
  EXPECT_EQ(taken_[0].call.headers.at("path"), "%2Fx");
  EXPECT_EQ(page_call(scripts().back()), std::string(kRun) + "21, null)");

  // The array form gives the members by position: command, callback id, error id, payload,
  // options, key. Null stands for absent options, and the answer goes to 31, the second element.
  message(R"(["get_version",31,32,[1,2],null,")" + std::string(kKey) + "\"]");
  EXPECT_EQ(page_call(scripts().back()), std::string(kRun) + "31, \"1.0.0\")");
}

TEST_F(BridgeTest, MessageReplyForms) {
  message(message_text("answer", R"({"form":"json","text":" {\"a\":[1]} "})"));
  EXPECT_EQ(page_call(scripts().back()), std::string(kRun) + "21, {\"a\":[1]})");
  // On this transport bytes reach the page as an array of numbers, here with values of one, two
  // and three digits.
  message(message_text("answer", R"({"form":"bytes","bytes":[0,9,10,99,100,255]})"));
  EXPECT_EQ(page_call(scripts().back()), std::string(kRun) + "21, [0,9,10,99,100,255])");
  message(message_text("nope"));
  EXPECT_EQ(page_call(scripts().back()), std::string(kRun) + "22, \"Command nope not found\")");
  // A resolved text that is not JSON becomes a rejection with the reader's text.
  message(message_text("answer", R"({"form":"json","text":"1\u0000alert`1`"})"));
  // The text starts with a valid "1", but the NUL after it, at column 2, makes the whole text
  // invalid, so what follows it never reaches the page as script.
  EXPECT_EQ(page_call(scripts().back()),
            std::string(kRun) +
                "22, \"parse error at line 1, column 2: syntax error: unexpected NUL byte\")");
  message(message_text("answer", R"({"form":"json","text":"{bad"})"));
  EXPECT_EQ(page_call(scripts().back()).rfind(std::string(kRun) + "22, \"parse error", 0), 0u)
      << scripts().back();
}

// A JSON object of exactly n bytes.
std::string object_of(std::size_t n) { return "{\"a\":\"" + std::string(n - 8, 'x') + "\"}"; }

TEST(ReplyScriptTest, LongObjectsAndArraysUseJsonParse) {
  using bridge::reply_script;
  // 10240 bytes is the longest object still written straight into the script; one byte more
  // switches to JSON.parse.
  const std::string plain = object_of(10240);
  EXPECT_EQ(page_call(reply_script(ResolvedJson{plain}, 1, 2)),
            std::string(kRun) + "1, " + plain + ")");
  const std::string longer = object_of(10241);
  EXPECT_EQ(reply_script(ResolvedJson{longer}, 1, 2),
            std::string(kRun) + "1, JSON.parse('" + longer + "'))");
  // The array starts at 2 bytes and grows by 2, so the loop ends at exactly 10240 and the closing
  // bracket makes 10241, the first length past the limit.
  std::string array = "[1";
  while (array.size() < 10240) array += ",1";
  array += "]";
  ASSERT_EQ(array.size(), 10241u);
  EXPECT_EQ(reply_script(ResolvedJson{array}, 1, 2),
            std::string(kRun) + "1, JSON.parse('" + array + "'))");
  // A long string stays plain.
  const std::string str = "\"" + std::string(19998, 's') + "\"";
  ASSERT_EQ(str.size(), 20000u);
  EXPECT_EQ(page_call(reply_script(ResolvedJson{str}, 1, 2)),
            std::string(kRun) + "1, " + str + ")");
  // Long byte replies and rejections take the same form.
  const std::string bytes_script = reply_script(ResolvedBytes{Bytes(6000, 7)}, 1, 2);
  // 6000 sevens print as 6000 digits, 5999 commas and 2 brackets, 12001 bytes, so the limit
  // applies to the printed text and not to the number of bytes sent.
  EXPECT_EQ(bytes_script.rfind(std::string(kRun) + "1, JSON.parse('[7,7,", 0), 0u);
  const std::string rejected = reply_script(Rejected{Json::parse(longer)}, 1, 2);
  EXPECT_EQ(rejected, std::string(kRun) + "2, JSON.parse('" + longer + "'))");
}

// Reads the JS string literal back: a backslash escapes the next character; \n and \r stand
// for line breaks.
std::string unescape_literal(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Steps over the backslash to the character it escapes. The literal must not end in a lone
    // backslash, or this reads past its end.
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

TEST(ReplyScriptTest, QuotesAndBackslashesSurviveTheParseForm) {
  // The pad alone exceeds 10240 bytes and so forces the JSON.parse form. Each backslash of the
  // path is doubled by dump() and must be doubled again for the JS literal, giving four in the
  // script; with only one doubling, JSON.parse would see \i and fail.
  Json value = {{"path", "C:\\it's\\here"}, {"quote", "'\"'"}, {"pad", std::string(11000, 'p')}};
  const std::string text = value.dump();
  const std::string script = bridge::reply_script(ResolvedJson{text}, 4, 5);
  const std::string head = std::string(kRun) + "4, JSON.parse('";
  ASSERT_EQ(script.rfind(head, 0), 0u);
  ASSERT_EQ(script.substr(script.size() - 3), "'))");
  const std::string literal = script.substr(head.size(), script.size() - head.size() - 3);
  // No unescaped quote ends the literal early.
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\') {
      // Skips the escaped character too, so that an escaped quote is not mistaken for a bare one.
      ++i;
      continue;
    }
    ASSERT_NE(literal[i], '\'') << "at " << i;
  }
  EXPECT_EQ(Json::parse(unescape_literal(literal)), value);

  // Line breaks between tokens travel as escapes.
  const std::string spaced = "{\n\"a\":\r\n\"" + std::string(10300, 'z') + "\"}";
  // The z run takes the text past the limit. A raw line break inside a single-quoted JS literal
  // would be a syntax error, hence the check that none is left.
  const std::string s2 = bridge::reply_script(ResolvedJson{spaced}, 1, 2);
  EXPECT_EQ(s2.find('\n'), std::string::npos);
  EXPECT_NE(s2.find("JSON.parse('{\\n"), std::string::npos);
}

TEST(ReplyScriptTest, BytesReadBackAsTheirNumbers) {
  // Every byte value, at lengths around the vector blocks and the plain-text limit.
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 255u, 2047u, 2048u, 2049u, 40000u}) {
    Bytes bytes(n);
    // 7 shares no factor with 256, so any 256 consecutive positions cover every byte value once,
    // and adding n shifts the pattern for each length.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + n) % 256);
    const std::string script = page_call(bridge::reply_script(ResolvedBytes{bytes}, 3, 4));
    const std::string head = std::string(kRun) + "3, ";
    ASSERT_EQ(script.rfind(head, 0), 0u) << n;
    ASSERT_EQ(script.back(), ')') << n;
    std::string value = script.substr(head.size(), script.size() - head.size() - 1);
    const std::string array = Json(bytes).dump();
    // 2048 bytes print to 7313 characters and stay plain, while 40000 bytes go far past the limit,
    // so both branches are taken.
    if (array.size() > bridge::kPlainReplyLimit) {
      EXPECT_EQ(value, "JSON.parse('" + array + "')") << n;
    } else {
      EXPECT_EQ(value, array) << n;
    }
  }
}

TEST(ReplyScriptTest, OnlyTextsFromElsewhereThanTheWriterAreChecked) {
  struct Case {
    std::string text;
    bool from_writer;
    bool rejected;
  };
  // Long enough for the JSON.parse form, so the check is shown to apply there as well; with a "}"
  // appended, the only error is the very last byte.
  const std::string big = object_of(20000);
  // Broken text marked as coming from the writer still goes out under the callback id, which shows
  // that it is not parsed again. The byte-order mark is a separate literal because a "1" right
  // after \xBF would be read as part of the hex escape.
  const Case cases[] = {
      {"[1,2]", false, false},
      {"[1,2", false, true},
      {big, false, false},
      {big + "}", false, true},
      {"\xEF\xBB\xBF"
       "1",
       false, false},         // the reader decides
      {"[1,2", true, false},  // trusted as written
  };
  for (const auto& c : cases) {
    const std::string script =
        page_call(bridge::reply_script(ResolvedJson{c.text, c.from_writer}, 1, 2));
    const std::string id = c.rejected ? "2, " : "1, ";
    EXPECT_EQ(script.rfind(std::string(kRun) + id, 0), 0u) << c.text.substr(0, 20);
    if (c.rejected) {
      EXPECT_EQ(script.rfind(std::string(kRun) + "2, \"parse error", 0), 0u)
          << script.substr(0, 80);
    }
  }
}

TEST_F(BridgeTest, MessageReplyFromAnotherThreadRunsOnTheMainThread) {
  message(message_text("later"));
  ASSERT_EQ(kept_.size(), 1u);
  // Joining first means the reply has already been given when scripts() is checked, so an empty
  // list shows that it waits for the main thread's queue.
  std::thread([reply = kept_[0]] { reply.resolve_value(Json("done")); }).join();
  EXPECT_TRUE(scripts().empty());
  platform_.run_pending();
  ASSERT_EQ(scripts().size(), 1u);
  EXPECT_EQ(page_call(scripts()[0]), std::string(kRun) + "21, \"done\")");
}

TEST_F(BridgeTest, ReplyForAGoneWebViewOrBridgeIsDropped) {
  message(message_text("later"));
  message(message_text("later"));
  ASSERT_EQ(kept_.size(), 2u);
  // The first reply loses its view while the bridge still exists; the second, given from another
  // thread, finds the bridge gone as well.
  platform_.destroy_window(window_);
  kept_[0].resolve_value(Json(1));  // the view is gone: nothing happens
  bridge_.reset();
  std::thread([reply = kept_[1]] { reply.resolve_value(Json(2)); }).join();
  // Zero means the late reply from the other thread left no task queued.
  EXPECT_EQ(platform_.run_pending(), 0u);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

TEST_F(BridgeTest, RepliesFromManyThreadsEachArriveOnce) {
  constexpr int kCalls = 200;
  std::vector<std::shared_ptr<platform::HeadlessSchemeRequest>> requests;
  for (int i = 0; i < kCalls; ++i) {
    requests.push_back(post("later", "{}"));
    message(message_text("later"));
  }
  // The two calls of each round are kept in the order they were made, so an index into kept_
  // identifies its call; the checks below depend on that.
  ASSERT_EQ(kept_.size(), 2u * kCalls);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this, t] {
      // Thread t answers t, t+8, t+16 and so on, 50 of the 400 replies, with no index shared.
      // kept_ does not change while the threads run. Each reply carries its own index as the
      // value, so a mix-up would show.
      for (std::size_t i = static_cast<std::size_t>(t); i < kept_.size(); i += 8)
        kept_[i].resolve_value(Json(static_cast<int>(i)));
    });
  }
  // All replies must have been given before the queue is run, or late ones would be missing from
  // the checks.
  for (auto& th : threads) th.join();
  platform_.run_pending();
  // Calls alternate: scheme request 2k, message 2k+1.
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(requests[i]->finish_count(), 1);
    EXPECT_EQ(requests[i]->response_text(), std::to_string(2 * i));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kCalls; ++i)
    expected.push_back(std::string(kRun) + "21, " + std::to_string(2 * i + 1) + ")");
  std::vector<std::string> got;
  for (const auto& script : scripts()) got.push_back(page_call(script));
  // The order in which threads queue their replies is not fixed, so both lists are sorted.
  // Comparing whole lists still catches a reply that is lost, doubled or altered.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace orvel::test
