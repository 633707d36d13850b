// Path arguments: URL or plain path, the ".." refusal, the write_file `path` header.
#include "shell/plugins/fs/fs_path.h"

#include <gtest/gtest.h>

namespace orvel::fs {
namespace {

const std::string kTraversal(kTraversalText);

// Decoding and conversion are separate steps: every text here decodes, and a URL that names no
// local path fails only in to_path.
TEST(FsPath, TextsDecodeToTheRightPaths) {
  struct Case {
    std::string text;
    bool is_url;
    std::string path;  // what to_path gives, or its error
  };
  const std::vector<Case> cases = {
      {"/etc/hosts", false, "/etc/hosts"},
      {"relative/x", false, "relative/x"},
      {"C:/x/y", false, "C:/x/y"},  // a one-letter scheme is a drive letter, not a URL
      {"file:///Users/a/../b", true, "/Users/b"},
      {"file://localhost/x%20y/%E4%B8%AD", true, "/x y/中"},
      {"file://LOCALHOST/x", true, "/x"},
      {"file://server/share/x", true, std::string(kUrlNotPathText)},
      {"https://example.com/x", true, std::string(kUrlNotPathText)},
      {"file:///a%2Fb", true, std::string(kUrlNotPathText)},
      {"file:///a%00b", true, std::string(kUrlNotPathText)},
      {"mailto:someone", true, std::string(kUrlNotPathText)},
      {"foo:/p/q", true, "/p/q"},  // the scheme itself is not checked
  };
  for (const Case& c : cases) {
    auto decoded = decode_path_text(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(std::holds_alternative<Url>(decoded->value), c.is_url) << c.text;
    auto path = decoded->to_path();
    // The path or the error text goes into one string, so a single column of the table covers both
    // outcomes.
    EXPECT_EQ(path ? *path : path.error(), c.path) << c.text;
  }
}

TEST(FsPath, PlainPathsWithParentComponentsAreRefused) {
  // The refusal looks at the text alone: a/../../b and a/.. fail alike, whether or not they would
  // climb above their start.
  for (const char* text : {"/Users/a/../b", "..", "../x", "a/..", "a/../../b"}) {
    auto decoded = decode_path_text(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), kTraversal);
  }
  // Only a component that is exactly ".." counts; two dots within a longer name, or three dots,
  // are ordinary names.
  for (const char* text : {"/a/..b", "/a/b..", "...", "/a/.../b"}) {
    EXPECT_TRUE(decode_path_text(text)) << text;
  }
}

TEST(FsPath, TheArgumentReaderNamesTheValueAndTheExpectation) {
  // The offending value is quoted as JSON, so the quotes inside the string appear escaped in the
  // message.
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json(5), "invalid type: integer `5`, expected a string representing an file URL or a path"},
      {Json(nullptr), "invalid type: null, expected a string representing an file URL or a path"},
      {Json("/a/\"q\"/../b"),
       "invalid value: string \"/a/\\\"q\\\"/../b\", expected " + kTraversal},
  };
  for (const auto& [value, text] : cases) {
    auto r = ArgTraits<FsPath>::from(value);
    ASSERT_FALSE(r) << value;
    EXPECT_EQ(r.error(), text);
  }
  EXPECT_TRUE(ArgTraits<FsPath>::from(Json("/a/b")));
}

TEST(FsPath, ThePathHeaderIsPercentDecodedAndChecked) {
  struct Case {
    std::optional<std::string> header;
    std::string result;  // the path, or the error
  };
  const std::vector<Case> cases = {
      {std::nullopt, "missing file path"},     {"%2FUsers%2Fa%2Fout.bin", "/Users/a/out.bin"},
      {"/plain/path", "/plain/path"},          {"%E4%B8%AD", "中"},
      {"%FF%FE", "path is not a valid UTF-8"}, {"%2Fa%2F..%2Fb", kTraversal},
      {"file%3A%2F%2F%2Fx%2F..%2Fy", "/y"},
  };
  for (const Case& c : cases) {
    auto decoded = decode_path_header(c.header);
    // value() takes for granted that a header which decodes also converts, so a row with a URL
    // such as https would not fit this table.
    std::string got = decoded ? decoded->to_path().value() : decoded.error();
    EXPECT_EQ(got, c.result) << c.header.value_or("(none)");
  }
}

TEST(FsPath, OptionsHeaderTextIsVisibleAscii) {
  // A tab passes along with the printable characters, and so does empty text; a line feed, DEL and
  // bytes above 0x7f do not.
  EXPECT_TRUE(is_visible_ascii("{\"append\":\ttrue}"));
  EXPECT_TRUE(is_visible_ascii(""));
  EXPECT_FALSE(is_visible_ascii("{\"a\":\n1}"));
  EXPECT_FALSE(is_visible_ascii("\x7f"));
  EXPECT_FALSE(is_visible_ascii("\xc3\xa9"));
}

}  // namespace
}  // namespace orvel::fs
