// The shared text helpers of shell/support/base: ASCII case, trimming, HTTP tokens, decimal
// numbers, percent-decoding and UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/support/base/ascii.h"
#include "shell/support/base/decimal.h"
#include "shell/support/base/http_token.h"
#include "shell/support/base/percent.h"
#include "shell/support/base/trim.h"
#include "shell/support/base/utf8.h"

namespace orvel {
namespace {

TEST(AsciiCase, LowersOnlyAToZ) {
  // The bytes "@" and "[" sit just outside A to Z, "`" and "{" just outside a to z. A range that
  // is off by one, or a blind flip of bit 0x20, would alter one of them.
  EXPECT_EQ(ascii_lowercase("Content-TYPE: Zz@[`{"), "content-type: zz@[`{");
  // UTF-8 bytes (here "É", C3 89) pass unchanged.
  EXPECT_EQ(ascii_lowercase("\xC3\x89X"), "\xC3\x89x");
  std::string out = "Keep";
  // Only the appended part is lowered: the capital K already in the string has to survive.
  append_ascii_lower(out, "ABC");
  EXPECT_EQ(out, "Keepabc");
}

TEST(AsciiCase, EqualsIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // "@" and "`" (0x40 and 0x60), "[" and "{", and the last bytes of "É" and "é" (0x89 and 0xA9)
  // differ in bit 0x20 alone, so a comparison that merely masks that bit would call them equal.
  // "abc" against "abcd" catches one that stops at the end of the shorter text.
  const Case cases[] = {
      {"Location", "location", true},
      {"%2E", "%2e", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " " << c.b;
}

// Each reader names its white space; the sets differ in line ends, form feed and vertical tab.
TEST(Trim, RemovesOnlyTheNamedBytesAtTheEnds) {
  struct Case {
    std::string_view text;
    std::string_view space;
    std::string_view front, back, both;
  };
  // Trimming stops at the first byte outside the set: with kSpaceTab the "\r" shields the space
  // behind it, so that text stays whole. The last row needs explicit lengths because it holds a
  // NUL, which is no space and so survives between the two trimmed ends.
  const Case cases[] = {
      {" \ta b\t ", kSpaceTab, "a b\t ", " \ta b", "a b"},
      {"\r\n x \r\n", kSpaceTab, "\r\n x \r\n", "\r\n x \r\n", "\r\n x \r\n"},
      {"\r\n x \r\n", kHttpWhitespace, "x \r\n", "\r\n x", "x"},
      {"\f x\f", kHttpWhitespace, "\f x\f", "\f x\f", "\f x\f"},
      {"\f x\f", kAsciiWhitespace, "x\f", "\f x", "x"},
      {"\v x\v", kAsciiWhitespace, "\v x\v", "\v x\v", "\v x\v"},
      {"\v\f\r\n\t x\v", kCWhitespace, "x\v", "\v\f\r\n\t x", "x"},
      {" \t ", kSpaceTab, "", "", ""},
      {"", kCWhitespace, "", "", ""},
      {"inner  space", kSpaceTab, "inner  space", "inner  space", "inner  space"},
      {std::string_view(" \0 ", 3), kSpaceTab, std::string_view("\0 ", 2),
       std::string_view(" \0", 2), std::string_view("\0", 1)},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.text));
    EXPECT_EQ(trim_front(c.text, c.space), c.front) << shown;
    EXPECT_EQ(trim_back(c.text, c.space), c.back) << shown;
    EXPECT_EQ(trim(c.text, c.space), c.both) << shown;
    // The result is a part of the text, even when nothing is left.
    const std::string_view t = trim(c.text, c.space);
    // Comparing contents can't show this: a view of some unrelated empty string would equal "" as
    // well, but its pointer would lie outside the text.
    EXPECT_TRUE(t.data() >= c.text.data() && t.data() + t.size() <= c.text.data() + c.text.size())
        << shown;
  }
}

TEST(HttpToken, TokenCharactersOnly) {
  struct Case {
    std::string_view text;
    bool token;
  };
  // The NUL row is given its length of 3, since a plain literal would end at "a" and pass as a
  // token. The empty text is refused although it holds no bad character.
  const Case cases[] = {
      {"Content-Type", true}, {"x-a.b_c~1", true},   {"!#$%&'*+-.^_`|~", true},
      {"GET", true},          {"", false},           {"a b", false},
      {"a:b", false},         {"text/plain", false}, {"\"q\"", false},
      {"(x)", false},         {"a\tb", false},       {std::string_view("a\0b", 3), false},
      {"\x7F", false},        {"\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_http_token(c.text), c.token) << c.text;
  int token_chars = 0;
  // Counting over all 256 byte values catches a stray character that the rows above don't name.
  // The 15 are the marks of the "!#$%&'*+-.^_`|~" row. Where char is signed, bytes from 128 up
  // arrive here as negative values and must still count as no token characters.
  for (int b = 0; b < 256; ++b) token_chars += is_http_token_char(static_cast<char>(b));
  EXPECT_EQ(token_chars, 26 + 26 + 10 + 15);
}

TEST(Decimal, ReadsUnsigned32BitNumbersOnly) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> plain;    // PlusSign::Refused
    std::optional<std::uint32_t> or_plus;  // PlusSign::Allowed
  };
  const std::optional<std::uint32_t> none;
  // 4294967295 is 2^32 - 1, the largest value that fits; one more must give none and not wrap to
  // 0. The 23-digit row is too large for 64 bits also, so a wider sum checked only at the end
  // would not be enough. Leading zeros don't change the value, and PlusSign::Allowed accepts a
  // single plus with at least one digit after it.
  const Case cases[] = {
      {"0", 0, 0},
      {"7", 7, 7},
      {"007", 7, 7},
      {"4294967295", 4294967295u, 4294967295u},
      {"4294967296", none, none},
      {"99999999999999999999999", none, none},
      {"+5", none, 5},
      {"+0", none, 0},
      {"++5", none, none},
      {"+", none, none},
      {"+-5", none, none},
      {"", none, none},
      {"-1", none, none},
      {"-0", none, none},
      {" 1", none, none},
      {"1 ", none, none},
      {"1a", none, none},
      {"0x10", none, none},
      {"1.0", none, none},
      {"\xD9\xA1", none, none},  // ARABIC-INDIC DIGIT ONE
  };
  for (const Case& c : cases) {
    // Called without a second argument, the reader has to refuse the plus sign, so this line also
    // pins the default.
    EXPECT_EQ(parse_decimal_u32(c.text), c.plain) << c.text;
    EXPECT_EQ(parse_decimal_u32(c.text, PlusSign::Allowed), c.or_plus) << c.text;
  }
}

TEST(PercentDecode, DecodesTwoHexDigitsOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A percent sign without two hex digits is copied alone and reading resumes right behind it. In
  // the first row "%41" gives "A", "%zz" stays, "%4" stays because "%" follows, and the "%e4" that
  // starts there is still decoded. Skipping three bytes after a bad escape would lose it, and
  // would break "%%41" too.
  const Case cases[] = {
      {"%41%zz%4%e4%BD%a0%", "A%zz%4\xE4\xBD\xA0%"},
      {"a%20b", "a b"},
      {"%%41", "%A"},
      {"%0", "%0"},
      {"%00x", std::string("\0x", 2)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
  EXPECT_EQ(hex_digit_value('f'), 15);
  EXPECT_EQ(hex_digit_value('F'), 15);
  // The failure value is -1 because 0 is the value of the digit "0".
  EXPECT_EQ(hex_digit_value('g'), -1);
}

TEST(Utf8, WellFormedAndLossy) {
  struct Case {
    std::string in;
    bool valid;
    std::string lossy;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // The count of U+FFFD follows how far a sequence could still have been valid. After E0 the next
  // byte must be at least A0, so in E0 80 AF the lead fails alone and the other two bytes fail one
  // by one: three marks. E4 BD is a good start that merely ends early, so both bytes share one
  // mark.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\xE4\xBD\xA0\xF0\x9F\x98\x80", true, "\xE4\xBD\xA0\xF0\x9F\x98\x80"},
      {"\xC0\xAF", false, r + r},                  // overlong lead byte
      {"\xE0\x80\xAF", false, r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", false, r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
      {"\xE4\xBD", false, r},                      // truncated: one maximal subpart
      {"a\xF0\x9F\x98z", false, "a" + r + "z"},
      {"\x80", false, r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_utf8(c.in), c.valid) << testing::PrintToString(c.in);
    EXPECT_EQ(utf8_lossy(c.in), c.lossy) << testing::PrintToString(c.in);
  }
}

// A long run of ASCII is passed over a word at a time: a fault or a character anywhere in it, at
// every offset from a word's start, is found as a byte-at-a-time reading finds it.
TEST(Utf8, WellFormedAtEveryOffsetOfAnAsciiRun) {
  struct Insert {
    std::string bytes;
    bool valid;
  };
  const Insert inserts[] = {
      {"\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\x80", false},
      {"\xC3", false},    {"\xED\xA0\x80", false},
  };
  for (const Insert& insert : inserts) {
    // Offsets 0 to 24 put the insert before, between and after the 24 letters, so it meets each
    // position within a word, including sequences that straddle two words.
    for (std::size_t at = 0; at <= 24; ++at) {
      std::string text(24, 'a');
      text.insert(at, insert.bytes);
      EXPECT_EQ(is_utf8(text), insert.valid) << testing::PrintToString(text);
      // Cutting the text right behind the insert tests the end of input: a lone C3 is now
      // truncated, where above it was mostly followed by an "a" that can't continue it.
      EXPECT_EQ(is_utf8(text.substr(0, at + insert.bytes.size())), insert.valid) << at;
    }
  }
  EXPECT_TRUE(is_utf8(std::string(1000, 'x')));
  // With words of eight bytes, 1000 letters fill 125 exactly, which leaves the bad byte to
  // whatever reads the remainder.
  EXPECT_FALSE(is_utf8(std::string(1000, 'x') + "\xC3"));
}

TEST(Utf8, DecodesCodePointsAndStepsOverBadBytes) {
  const std::string text = "a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\xC0z";
  std::vector<std::optional<std::uint32_t>> seen;
  // The loop has no step of its own: decode_utf8 moves i past what it read, by one byte for the
  // bad C0. Here i runs 0, 1, 3, 6, 10, 11, 12; a call that left i in place would never end.
  for (std::size_t i = 0; i < text.size();) seen.push_back(decode_utf8(text, i));
  const std::vector<std::optional<std::uint32_t>> expected = {0x61,    0xE9,         0x4F60,
                                                              0x1F600, std::nullopt, 0x7A};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace orvel
