/*
 * Checks how ArgReader takes typed values out of a command's body and words its errors. Each test
 * builds a CommandCall, wraps it in a reader and asks for a key with required or optional. The
 * exact texts matter, because other command tests expect the same wording in what a page receives.
 */
#include "shell/core/args.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// The command name set here does not reach the error texts. Tests that build the reader with
// "close" get "close" in their errors, so the wording follows the name given to the reader.
CommandCall call_with(CommandBody body) {
  CommandCall call;
  call.command = "download_file";
  call.body = std::move(body);
  return call;
}

TEST(ArgReader, MissingKeyAndNonObjectBody) {
  // A body that is not an object has no keys, so it gives the same error as an empty object.
  for (const Json& body : {Json::object(), Json::array(), Json(nullptr), Json("x")}) {
    auto call = call_with(body);
    auto r = ArgReader(call, "download_file").required<std::string>("url");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "invalid args `url` for command `download_file`: command download_file missing "
              "required key url");
  }
}

TEST(ArgReader, BytesPayload) {
  auto call = call_with(Bytes{1, 2});
  auto r = ArgReader(call, "download_file").required<std::string>("url");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid args `url` for command `download_file`: command download_file expected a "
            "value for key url but the IPC call used a bytes payload");
}

TEST(ArgReader, TypeErrorsNameFoundAndExpected) {
  struct Case {
    Json value;
    std::string detail;
  };
  // A null that is present is a type error for a required string, not a missing key. Scalars are
  // shown with their value, sequences and maps only by kind.
  const Case cases[] = {
      {Json(nullptr), "invalid type: null, expected a string"},
      {Json(true), "invalid type: boolean `true`, expected a string"},
      {Json(5), "invalid type: integer `5`, expected a string"},
      {Json(-5), "invalid type: integer `-5`, expected a string"},
      {Json(1.5), "invalid type: floating point `1.5`, expected a string"},
      {Json::array({1}), "invalid type: sequence, expected a string"},
      {Json::object({{"a", 1}}), "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    auto call = call_with(Json{{"url", c.value}});
    auto r = ArgReader(call, "download_file").required<std::string>("url");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid args `url` for command `download_file`: " + c.detail);
  }
}

// A string that is not UTF-8 (built natively, not read from a page's JSON) is described with
// U+FFFD in place of the bad bytes, never by throwing.
TEST(ArgReader, DescribesAStringThatIsNotUtf8) {
  // The literals are split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(describe_json_value(Json(std::string("a\xff"
                                                 "b"))),
            "string \"a\xEF\xBF\xBD"
            "b\"");
  auto call = call_with(Json{{"rid", std::string("\xc3")}});
  auto r = ArgReader(call, "close").required<std::uint32_t>("rid");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("string \"\xEF\xBF\xBD\""), std::string::npos) << r.error();
}

TEST(ArgReader, IntegersAndOptionals) {
  // 4294967296 is one more than the largest u32, so it must be refused and not wrap to 0.
  auto call = call_with(Json{{"rid", 4294967296ull}, {"n", -1}, {"ok", 7}, {"s", nullptr}});
  ArgReader args(call, "close");
  EXPECT_EQ(args.required<std::uint32_t>("rid").error(),
            "invalid args `rid` for command `close`: invalid value: integer `4294967296`, "
            "expected u32");
  EXPECT_EQ(args.required<std::uint32_t>("n").error(),
            "invalid args `n` for command `close`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(*args.required<std::uint32_t>("ok"), 7u);
  // Two layers are read here: the outer result succeeded, and the optional inside it is empty. A
  // present value of the wrong type still fails, as the last check shows.
  EXPECT_FALSE(args.optional<std::string>("s")->has_value());
  EXPECT_FALSE(args.optional<std::string>("absent")->has_value());
  EXPECT_EQ(args.optional<std::string>("ok").error(),
            "invalid args `ok` for command `close`: invalid type: integer `7`, expected a string");
}

TEST(ArgReader, GoodString) {
  auto call = call_with(Json{{"url", "https://a/"}, {"path", "/tmp/x"}});
  EXPECT_EQ(*ArgReader(call, "download_file").required<std::string>("url"), "https://a/");
  EXPECT_EQ(*ArgReader(call, "download_file").required<std::string>("path"), "/tmp/x");
}

}  // namespace
}  // namespace orvel
