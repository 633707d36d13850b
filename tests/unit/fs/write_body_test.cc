// The write_file request: body forms, headers, options and open flags.
#include "shell/plugins/fs/write_body.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace orvel::fs {
namespace {

// Builds the call that the tests hand to read_write_request. The body holds either Bytes or Json,
// and both arguments are moved in, so the buffer whose address a test compares is the one inside
// the returned call.
CommandCall call_with(CommandBody body, Headers headers) {
  CommandCall call;
  call.command = "write_file";
  call.body = std::move(body);
  call.headers = std::move(headers);
  return call;
}

// The header is named "Path" here and "path" or "PATH" in other tests, so names are looked up
// without case. Its value is percent-decoded: "%2Ftmp" becomes "/tmp".
TEST(WriteBody, ARawBodyIsWrittenWhereItLies) {
  CommandCall call = call_with(Bytes{1, 2, 3}, {{"Path", "%2Ftmp%2Fout.bin"}});
  auto request = read_write_request(call);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->path.to_path().value(), "/tmp/out.bin");
  EXPECT_FALSE(request->options);
  // The call is passed again because a raw body is not held by the request: the result points into
  // call.body, so the call must outlive it and keep its body unchanged.
  const auto content = request->content(call);
  EXPECT_EQ(content.data(), std::get<Bytes>(call.body).data());  // not copied
  EXPECT_EQ(content.size(), 3u);
}

TEST(WriteBody, AJsonArrayGivesItsNonNegativeIntegersModulo256) {
  // Elements that are no non-negative integer are skipped, not written as zero, so eight elements
  // give four bytes. 300 becomes 300 - 256 = 44, and 18446744073709551615, which is 2^64 - 1,
  // becomes 255; it must be read as unsigned, or it would be dropped like -1.
  const Json array = Json::parse(R"([1, 300, -1, "x", 2.5, 2, 18446744073709551615, null])");
  EXPECT_EQ(bytes_of_array(array), (Bytes{1, 44, 2, 255}));
  CommandCall call = call_with(array, {{"path", "/x"}});
  auto request = read_write_request(call);
  ASSERT_TRUE(request);
  const auto content = request->content(call);
  EXPECT_EQ(Bytes(content.begin(), content.end()), (Bytes{1, 44, 2, 255}));
}

TEST(WriteBody, RequestErrorsInOrder) {
  // The second case lacks a path as well, and still gets the body's message, so the body is judged
  // first. In "%C3%28" the byte C3 opens a two-byte UTF-8 sequence, but 28 cannot continue it.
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

TEST(WriteBody, OptionsHeaderOfWriteOptionsIsTaken) {
  struct Case {
    std::optional<std::string> header;
    bool append;
    Creation creation;
  };
  // An absent "create" counts as true, and "createNew" wins over "create": false. Creation::Never
  // therefore needs "create": false without "createNew".
  const std::vector<Case> cases = {
      {std::nullopt, false, Creation::IfMissing},
      {R"({"append": true})", true, Creation::IfMissing},
      {R"({"createNew": true, "create": false})", false, Creation::Exclusive},
      {R"({"create": false, "other": [1, "x"]})", false, Creation::Never},  // unknown: ignored
      {"{\"append\":\ttrue}", true, Creation::IfMissing},
      {R"({"append": null, "mode": null})", false, Creation::IfMissing},  // null: absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.value_or("(none)"));
    auto options = parse_options_header(c.header);
    ASSERT_TRUE(options) << options.error();
    // Two layers are told apart: the outer result fails on a bad header, while the inner optional
    // is empty only when no header was sent.
    EXPECT_EQ(options->has_value(), c.header.has_value());
    const WriteSettings settings = write_settings(*options);
    EXPECT_EQ(settings.append, c.append);
    EXPECT_EQ(settings.creation, c.creation);
    EXPECT_EQ(settings.open_flags, O_NOFOLLOW);  // the checked path is opened, not a link
  }
  auto with_base = parse_options_header(R"({"mode": 384, "baseDir": 16})");
  ASSERT_TRUE(with_base && *with_base);
  EXPECT_EQ((*with_base)->base_dir, BaseFolder::AppCache);
}

// A header that is there but is no write-options record refuses the call: taking it as absent
// would truncate a file the page meant to append to.
TEST(WriteBody, OptionsHeaderThatIsNoWriteOptionsIsRefused) {
  // Texts are compared in full, since the page sees them. An empty header is present and thus
  // refused, unlike a missing one. A newline is legal JSON white space but fails the character
  // rule, while the tab in the table above passes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"append": true, })",
       "parse error at line 1, column 18: syntax error while parsing object key - unexpected "
       "'}'; expected string literal"},
      {R"({"append":true,"mode":"644"})", "invalid type: string \"644\", expected u32"},
      {R"({"append": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"baseDir": 24})",
       "invalid value: 24, expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, "
       "16, 17, 18, 19, 20, 21, 22, 23"},
      {"[1]", "invalid type: sequence, expected struct WriteFileOptions"},
      {"{",
       "parse error at line 1, column 2: syntax error while parsing object key - unexpected end "
       "of input; expected string literal"},
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"{\"append\":\ntrue}", "it may hold only tabs and visible ASCII characters"},
      {"{\"append\": true, \"x\": \"\xc3\xa9\"}",
       "it may hold only tabs and visible ASCII characters"},
  };
  for (const auto& [header, why] : cases) {
    SCOPED_TRACE(header);
    auto options = parse_options_header(header);
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error(), "invalid options header: " + why);
  }
  // The request fails with it, after the body and the path.
  CommandCall call = call_with(Bytes{1}, {{"path", "/x"}, {"Options", R"({"append": 1})"}});
  auto request = read_write_request(call);
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error(),
            "invalid options header: invalid type: integer `1`, expected a boolean");
  // These headers hold broken options and no path; the answer names the path, so that is looked up
  // before the options are parsed.
  call.headers = {{"options", "{"}};
  EXPECT_EQ(read_write_request(call).error(), "missing file path");
}

// A new file gets the permission bits of `mode` only: never setuid, setgid or sticky.
TEST(WriteBody, ModeKeepsOnlyThePermissionBits) {
  // JSON numbers are decimal: 3583 is 3072 + 511, where 3072 is setuid and setgid together and 511
  // is 0777, the part that is kept. Without "mode" the result is 0666.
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
    EXPECT_EQ(write_settings(*options).mode, mode) << header;
  }
  EXPECT_EQ(write_settings(std::nullopt).mode, 0666u);
}

}  // namespace
}  // namespace orvel::fs
