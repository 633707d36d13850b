// MIME types: the lenient reading (parameters that do not parse are passed over) with its
// serialisation, and whether the text was an HTTP media type to the letter.
#include "shell/support/base/mime_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvel {
namespace {

TEST(MimeType, ParsedSerialisedAndJudged) {
  struct Case {
    std::string text;
    std::optional<std::string> serialised;  // none: no MIME type
    bool well_formed;
  };
  const Case cases[] = {
      {"text/plain", "text/plain", true},
      {"Text/HTML; Charset=\"utf-8\"", "text/html;charset=utf-8", true},
      {" application/json ; a=b ;", "application/json;a=b", true},  // a ";" may end it
      {"a/b\t;\tc=d\t", "a/b;c=d", true},
      {"a/b;c=d;c=e", "a/b;c=d", true},  // the first of a name counts
      {"a/b;c=\"a b\\\"q\"", "a/b;c=\"a b\\\"q\"", true},
      {"a/b;c=\"\"", "a/b;c=\"\"", true},
      {"a/b;;c=d", "a/b;c=d", false},
      {"a/b; c", "a/b", false},
      {"a/b;c=", "a/b", false},
      {"a/b;c= d", "a/b;c=d", false},
      {"a/b;c =d", "a/b", false},
      {"a/b;c=d e", "a/b;c=\"d e\"", false},
      {"a/b;c=\"x", "a/b;c=x", false},  // never closed
      {"a/b;c=\"x\"y;d=e", "a/b;c=x;d=e", false},
      {"a/b;c=\"\x01\"", "a/b", false},
      {"a/b;c=\xC3\xA9", "a/b;c=\"\xC3\xA9\"", false},
      {"\r\na/b", "a/b", false},
      {"a/b\n", "a/b", false},
      {"a/ b", "a/b", false},
      {"a/b\r;c=d", "a/b;c=d", false},
      {"a /b", std::nullopt, false},
      {"a/b/c", std::nullopt, false},
      {"a", std::nullopt, false},
      {"/b", std::nullopt, false},
      {"a/", std::nullopt, false},
      {"a/;b=c", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const auto mime = parse_mime_type(c.text);
    ASSERT_EQ(mime.has_value(), c.serialised.has_value());
    if (!mime) continue;
    EXPECT_EQ(serialise_mime_type(*mime), *c.serialised);
    EXPECT_EQ(mime->well_formed, c.well_formed);
  }
}

TEST(MimeType, PartsInLowerCase) {
  const auto mime = parse_mime_type("Multipart/Form-Data; Boundary=AbC; X=\"Q\"");
  ASSERT_TRUE(mime);
  EXPECT_EQ(mime->type, "multipart");
  EXPECT_EQ(mime->subtype, "form-data");
  EXPECT_EQ(mime->essence(), "multipart/form-data");
  const std::vector<std::pair<std::string, std::string>> parameters = {{"boundary", "AbC"},
                                                                       {"x", "Q"}};
  EXPECT_EQ(mime->parameters, parameters);
}

}  // namespace
}  // namespace orvel
