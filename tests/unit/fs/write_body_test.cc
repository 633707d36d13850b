// The write_file request: body forms, headers, options and open flags.
#include "shell/plugins/fs/write_body.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace orvel::fs {
namespace {

CommandCall call_with(CommandBody body, Headers headers) {
  CommandCall call;
  call.command = "write_file";
  call.body = std::move(body);
  call.headers = std::move(headers);
  return call;
}

TEST(WriteBody, ARawBodyIsWrittenWhereItLies) {
  CommandCall call = call_with(Bytes{1, 2, 3}, {{"Path", "%2Ftmp%2Fout.bin"}});
  auto request = read_write_request(call);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->path.to_path().value(), "/tmp/out.bin");
  EXPECT_FALSE(request->options);
  const auto content = request->content(call);
  EXPECT_EQ(content.data(), std::get<Bytes>(call.body).data());  // not copied
  EXPECT_EQ(content.size(), 3u);
}

TEST(WriteBody, AJsonArrayGivesItsNonNegativeIntegersModulo256) {
  const Json array = Json::parse(R"([1, 300, -1, "x", 2.5, 2, 18446744073709551615, null])");
  EXPECT_EQ(bytes_of_array(array), (Bytes{1, 44, 2, 255}));
  CommandCall call = call_with(array, {{"path", "/x"}});
  auto request = read_write_request(call);
  ASSERT_TRUE(request);
  const auto content = request->content(call);
  EXPECT_EQ(Bytes(content.begin(), content.end()), (Bytes{1, 44, 2, 255}));
}

TEST(WriteBody, RequestErrorsInOrder) {
  const std::vector<std::pair<CommandCall, std::string>> cases = {
      {call_with(Json::object(), {{"path", "/x"}}), "unexpected invoke body"},
      {call_with(Json("text"), {}), "unexpected invoke body"},
      {call_with(Bytes{}, {}), "missing file path"},
      {call_with(Bytes{}, {{"paths", "/x"}}), "missing file path"},
      {call_with(Bytes{}, {{"PATH", "%C3%28"}}), "path is not a valid UTF-8"},
      {call_with(Bytes{}, {{"path", "a/../b"}}), std::string(kTraversalText)},
  };
  for (const auto& [call, text] : cases) {
    auto r = read_write_request(call);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), text);
  }
}

TEST(WriteBody, OptionsHeaderIsReadOnlyWhenItIsVisibleAsciiJsonOfOptions) {
  struct Case {
    std::optional<std::string> header;
    std::optional<int> flags;  // open flags of the options taken, nothing when ignored
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {R"({"append": true})", O_WRONLY | O_APPEND | O_CREAT},
      {R"({"createNew": true})", O_WRONLY | O_TRUNC | O_CREAT | O_EXCL},
      {R"({"create": false, "other": 1})", O_WRONLY | O_TRUNC},
      {"{\"append\":\ttrue}", O_WRONLY | O_APPEND | O_CREAT},
      {"{\"append\":\ntrue}", std::nullopt},                      // a line feed: not such text
      {R"({"append": "yes"})", std::nullopt},                     // not write options
      {R"({"baseDir": 24})", std::nullopt},                       // not write options
      {"[1]", std::nullopt},                                      // not an object
      {"{", std::nullopt},                                        // not JSON
      {"{\"append\": true, \"x\": \"\xc3\xa9\"}", std::nullopt},  // not ASCII
  };
  for (const Case& c : cases) {
    auto options = parse_options_header(c.header);
    EXPECT_EQ(options.has_value(), c.flags.has_value()) << c.header.value_or("(none)");
    if (options && c.flags) {
      EXPECT_EQ(open_flags(options), *c.flags) << *c.header;
    }
  }
  EXPECT_EQ(open_flags(std::nullopt), O_WRONLY | O_CREAT | O_TRUNC);
  auto with_mode = parse_options_header(R"({"mode": 384, "baseDir": 16})");
  ASSERT_TRUE(with_mode);
  EXPECT_EQ(with_mode->mode, 384u);
  EXPECT_EQ(with_mode->base_dir, BaseFolder::AppCache);
}

}  // namespace
}  // namespace orvel::fs
