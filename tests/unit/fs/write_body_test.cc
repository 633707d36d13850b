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
    bool taken;
    bool append;
    Creation creation;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, false, Creation::IfMissing},
      {R"({"append": true})", true, true, Creation::IfMissing},
      {R"({"createNew": true, "create": false})", true, false, Creation::Exclusive},
      {R"({"create": false, "other": 1})", true, false, Creation::Never},
      {"{\"append\":\ttrue}", true, true, Creation::IfMissing},
      {"{\"append\":\ntrue}", false, false, Creation::IfMissing},   // a line feed: not such text
      {R"({"append": "yes"})", false, false, Creation::IfMissing},  // not write options
      {"{", false, false, Creation::IfMissing},                     // not JSON
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.value_or("(none)"));
    auto options = parse_options_header(c.header);
    EXPECT_EQ(options.has_value(), c.taken);
    const WriteSettings settings = write_settings(options);
    EXPECT_EQ(settings.append, c.append);
    EXPECT_EQ(settings.creation, c.creation);
    EXPECT_EQ(settings.open_flags, O_NOFOLLOW);  // the checked path is opened, not a link
  }
  auto with_mode = parse_options_header(R"({"mode": 384, "baseDir": 16})");
  ASSERT_TRUE(with_mode);
  EXPECT_EQ(write_settings(with_mode).mode, 0600u);
  EXPECT_EQ(with_mode->base_dir, BaseFolder::AppCache);
}

// A new file gets the permission bits of `mode` only: never setuid, setgid or sticky.
TEST(WriteBody, ModeKeepsOnlyThePermissionBits) {
  const std::vector<std::pair<std::string, mode_t>> cases = {
      {"{}", 0666},
      {R"({"mode": 384})", 0600},
      {R"({"mode": 3583})", 0777},  // 0o6777
      {R"({"mode": 4095})", 0777},  // 0o7777
      {R"({"mode": 1023})", 0777},  // 0o1777
  };
  for (const auto& [header, mode] : cases) {
    auto options = parse_options_header(header);
    ASSERT_TRUE(options) << header;
    EXPECT_EQ(write_settings(options).mode, mode) << header;
  }
  EXPECT_EQ(write_settings(std::nullopt).mode, 0666u);
}

}  // namespace
}  // namespace orvel::fs
