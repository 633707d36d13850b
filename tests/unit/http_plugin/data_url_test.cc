// data: URLs: media type, percent-decoding, forgiving base64 and the two error texts.
#include "shell/plugins/http/data_url.h"

#include <gtest/gtest.h>

namespace orvel::http_plugin {
namespace {

// Checks how a data: URL is split into media type and body bytes, and which of two error texts a
// bad one gives. A URL without a usable comma or with another scheme fails as a URL, while a bad
// base64 body fails as decoding. The base64 decoder is also called directly to cover each length
// of final group.
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(DataUrl, ProcessesMediaTypeAndBody) {
  // Padding may be missing and blanks inside base64 are skipped. The base64 marker counts in
  // either letter case but not as part of a longer word, so xbase64 leaves the body as it stands.
  // An unusable media type falls back to the default, and a fragment is cut off.
  struct Case {
    const char* url;
    const char* media_type;
    const char* body;
  } cases[] = {
      {"data:text/plain;base64,SGVsbG8=", "text/plain", "Hello"},
      {"data:text/plain;base64,SGVsbG8", "text/plain", "Hello"},
      {"data:text/plain;base64,SGV sbG8=", "text/plain", "Hello"},
      {"data:,Hello%20World", "text/plain;charset=US-ASCII", "Hello World"},
      {"data:;charset=utf-8,x", "text/plain;charset=utf-8", "x"},
      {"data:Text/HTML;Charset=\"UTF-8\",<b>", "text/html;charset=UTF-8", "<b>"},
      {"data:text/plain ; base64 ,SGk=", "text/plain", "Hi"},
      {"data:text/plain;xbase64,SGk=", "text/plain", "SGk="},
      {"data:text/plain;BASE64,SGk=", "text/plain", "Hi"},
      {"data:application/json;x=\"a b\",{}", "application/json;x=\"a b\"", "{}"},
      {"data:nonsense,abc", "text/plain;charset=US-ASCII", "abc"},
      {"data:text/plain,a#frag", "text/plain", "a"},
      {"data:text/plain;base64,", "text/plain", ""},
  };
  for (const Case& c : cases) {
    auto r = process_data_url(c.url);
    ASSERT_TRUE(r) << c.url;
    EXPECT_EQ(r->media_type, c.media_type) << c.url;
    EXPECT_EQ(text(r->body), c.body) << c.url;
  }
}

TEST(DataUrl, ErrorsAndTheirTexts) {
  // A single character carries 6 bits, too few for a byte, so "A" fails. "SGk==" fails because
  // three characters need exactly one padding sign.
  struct Case {
    const char* url;
    const char* error;
  } cases[] = {
      {"data:text/plain", "failed to process data url"},
      {"http://example.com/,x", "failed to process data url"},
      {"data:text/plain;base64,SGVsbG8=x", "failed to decode data url into bytes"},
      {"data:;base64,A", "failed to decode data url into bytes"},
      {"data:;base64,SGk==", "failed to decode data url into bytes"},
      {"data:;base64,S!k=", "failed to decode data url into bytes"},
  };
  for (const Case& c : cases) {
    auto r = process_data_url(c.url);
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(data_url_error_text(r.error()), c.error) << c.url;
  }
}

TEST(DataUrl, ForgivingBase64DecodesEveryTail) {
  // Two characters give one byte, three give two and four give three.
  EXPECT_EQ(text(*forgiving_base64("YQ==")), "a");
  EXPECT_EQ(text(*forgiving_base64("YWI=")), "ab");
  EXPECT_EQ(text(*forgiving_base64("YWJj")), "abc");
  EXPECT_EQ(text(*forgiving_base64(" Y W J j\n")), "abc");
  // One character is left over after the full group of four, and padding is refused anywhere but
  // at the end.
  EXPECT_FALSE(forgiving_base64("YWJjZ"));
  EXPECT_FALSE(forgiving_base64("Y=Jj"));
}

}  // namespace
}  // namespace orvel::http_plugin
