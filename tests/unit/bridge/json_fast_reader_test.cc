// The fast JSON path gives exactly the JSON reader's value (types of numbers included) wherever
// it answers, and leaves every text it cannot treat exactly to the reader.
#include "shell/bridge/json_fast_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shell/bridge/json_reader.h"
#include "shell/bridge/message.h"
#include "tests/unit/support/same_json.h"

namespace orvel::bridge {
namespace {

using test::same_json;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonFastReaderTest, ValuesMatchTheReader) {
  const std::string texts[] = {
      "0",
      "7",
      "-7",
      "18446744073709551615",
      "9223372036854775808",
      "-9223372036854775808",
      "1.5",
      "-0.0",
      "1e2",
      "1E-2",
      "0.1e-400",
      "true",
      "false",
      "null",
      R"("")",
      R"("a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00")",
      "\"\xe4\xb8\xad\xe6\x96\x87\"",
      " \t\r\n[1, 2.0, -3, \"x\", {}, [], null] \n",
      R"({"a":1,"a":2,"b":{"a":[1,{"c":null}]}})",
      R"({"id":"2024-01-05","n":-1})",
      nested(128),
      "[" + nested(127) + "]",
      R"({"cmd":"x","options":{"headers":{}},"payload":[{"k":1},{"k":1}]})"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto fast = fast_read_json(text, {});
    auto exact = read_json_by_reader(text, {});
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(exact.has_value());
    EXPECT_TRUE(same_json(*fast, *exact)) << fast->dump() << " vs " << exact->dump();
  }
}

TEST(JsonFastReaderTest, LeavesToTheReaderWhatOnlyItTreatsExactly) {
  constexpr std::array<std::string_view, 2> kUnique = {"cmd", "payload"};
  constexpr std::array<std::string_view, 1> kNestedUnique = {"headers"};
  JsonReadOptions unique;
  unique.top_unique = kUnique;
  unique.nested_key = "options";
  unique.nested_index = 1;
  unique.nested_unique = kNestedUnique;
  const std::string nul_inside = std::string("[1,2]") + '\0';
  const struct {
    std::string text;
    JsonReadOptions options;
  } cases[] = {
      {"-0", {}},  // the reader's signed zero
      {"[1,-0]", {}},
      {"\xef\xbb\xbf{}", {}},        // byte-order mark
      {"18446744073709551616", {}},  // beyond 64 bits: a float for the reader
      {"[18446744073709551616]", {}},
      {nested(129), {}},                     // too deep
      {nul_inside, {}},                      // NUL after the value
      {R"({"cmd":"a","cmd":"b"})", unique},  // a member that must appear once
      {R"({"options":{"headers":{},"headers":{}}})", unique},
      {R"([0,{"headers":{},"headers":{}}])", unique},  // the nested object by index
      {"", {}},
      {"[1,]", {}},  // invalid: the reader names it
      {"\"\\ud800\"", {}},
      {"1e400", {}},
      {"\"\xff\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(fast_read_json(c.text, c.options).has_value());
  }
  // Repeats of members that may repeat are the reader's too: the last value holds.
  auto repeated = fast_read_json(R"({"cmd":"a","x":1,"x":2,"options":{"y":1,"y":3}})", unique);
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ(repeated->at("x"), 2);
  EXPECT_EQ(repeated->at("options").at("y"), 3);
}

// Texts the reader refuses, most of them one slip away from a valid container: the fast path
// leaves every one to the reader, wherever in the text the slip is.
TEST(JsonFastReaderTest, NeverAcceptsWhatTheReaderRefuses) {
  const std::string texts[] = {"[1] [2]",
                               "{} {}",
                               "[1]]",
                               "[1] x",
                               "{}}",
                               "[1,2",
                               R"({"a":1)",
                               "[[1,2]",
                               "[1 2]",
                               R"({"a" 1})",
                               R"({"a":1 "b":2})",
                               "[1}",
                               R"({"a":1])",
                               "[1,,2]",
                               "[,1]",
                               R"({"a":1,})",
                               R"({,"a":1})",
                               "{1:2}",
                               R"({"a"})",
                               "[tru]",
                               "[truex]",
                               "[nul]",
                               "[fals]",
                               "[nulll]",
                               "[01]",
                               "[1.]",
                               "[.5]",
                               "[-]",
                               "[+1]",
                               "[1e]",
                               "[0x10]",
                               R"(["a)",
                               R"(["\x"])",
                               R"(["\u12"])",
                               "[\"\t\"]",
                               "[\"\\ud800\"]",
                               R"({"\ud800":1})",
                               "[\"\xc3\"]",
                               "[1e400]",
                               "[]x",
                               "{\"a\":[}",
                               "[{]}",
                               "[\"a\":1]",
                               R"({"a":1:2})",
                               "[NaN]",
                               "[Infinity]",
                               "['a']",
                               "[1]\n]",
                               "[/* */]"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ASSERT_FALSE(read_json_by_reader(text, {}).has_value());
    EXPECT_FALSE(fast_read_json(text, {}).has_value());
    EXPECT_EQ(read_json(text).error(), read_json_by_reader(text).error());
  }
}

// A long array of small numbers, as raw bytes travel on the message transport, and arrays
// and objects nested in every way: the reader's value, element for element.
TEST(JsonFastReaderTest, ContainersMatchTheReader) {
  std::string numbers = "[";
  for (int i = 0; i < 100000; ++i) numbers += (i != 0 ? "," : "") + std::to_string(i & 255);
  numbers += "]";
  const std::string texts[] = {
      numbers,
      R"([[],{},[[]],[{}],{"a":[]},{"a":{}}])",
      R"({"a":{"b":{"c":[1,[2,[3,{"d":null}]]]}},"e":[true,false,-1.5e-3,"\u0041"]})",
      R"([9223372036854775807,-9223372036854775808,9223372036854775808,1.0,-1,0])",
      R"({"":"","\u00e9":"\n","a b":[" "]})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    auto fast = fast_read_json(text, {});
    auto exact = read_json_by_reader(text, {});
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(exact.has_value());
    EXPECT_TRUE(same_json(*fast, *exact));
  }
}

TEST(JsonFastReaderTest, ReadJsonKeepsTheReadersRefusals) {
  EXPECT_EQ(read_json("[1,-0]").value(), read_json_by_reader("[1,-0]").value());
  EXPECT_TRUE(read_json("[1,-0]")->at(1).is_number_integer());
  EXPECT_FALSE(read_json("[1,-0]")->at(1).is_number_unsigned());
  EXPECT_EQ(read_json(nested(129)).error(), read_json_by_reader(nested(129)).error());
  EXPECT_EQ(read_json("[1,]").error(), read_json_by_reader("[1,]").error());
}

// A large message, as the page's message transport sends a big argument: read on the fast
// path, to the same call as the reader's.
TEST(JsonFastReaderTest, LargeMessagesReadToTheSameCall) {
  std::string payload = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i != 0) payload += ',';
    payload += R"({"id":)" + std::to_string(i) + R"(,"name":"it's \"file\" )" + std::to_string(i) +
               R"(","size":)" + std::to_string(i * 1.5) + "}";
  }
  payload += ']';
  const std::string text = R"({"cmd":"bench","callback":1,"error":2,"options":{"headers":)"
                           R"({"a":"b"}},"payload":)" +
                           payload + R"(,"__ORVEL_INVOKE_KEY__":"k"})";
  auto call = read_message(text);
  ASSERT_TRUE(call.has_value());
  const Json& body = std::get<Json>(call->body);
  auto exact = read_json_by_reader(payload);
  ASSERT_TRUE(exact.has_value());
  EXPECT_TRUE(same_json(body, *exact));
  EXPECT_EQ(call->headers.at("a"), "b");
  EXPECT_EQ(call->body_size, text.size());
  // The same message with a repeated member is refused with the reader's text.
  auto twice = read_message(text.substr(0, text.size() - 1) + R"(,"cmd":"x"})");
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), "duplicate field `cmd`");
}

}  // namespace
}  // namespace orvel::bridge
