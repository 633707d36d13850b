// Regular expressions on PCRE2: the syntax switches, matching anywhere, captures, errors, and
// the bound on a match's work.
#include "shell/support/base/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel {
namespace {

constexpr RegexSyntax kPlain{};
constexpr RegexSyntax kCaseless{.ignore_case = true};
constexpr RegexSyntax kUnicode{.unicode_classes = true};
constexpr RegexSyntax kJavaScript{.javascript = true};
const std::string kNotUtf8 = "\xFF\x61";  // a stray byte, then "a"

TEST(Regex, SyntaxAndMatching) {
  struct Case {
    const char* source;
    RegexSyntax syntax;
    std::string subject;
    bool matches;
  };
  const Case cases[] = {
      {"^a+$", kPlain, "aaa", true},
      {"a", kPlain, "xxaxx", true},  // anywhere, unless anchored
      {"^a$", kPlain, "xxaxx", false},
      {"^a$", kPlain, "a\n", false},  // "$" at the very end only
      {"^A$", kPlain, "a", false},
      {"^A$", kCaseless, "a", true},
      {"^\\w+$", kPlain, "caf\xC3\xA9", false},
      {"^\\w+$", kUnicode, "caf\xC3\xA9", true},
      {"^.$", kPlain, "\xE4\xBD\xA0", true},  // one code point
      {"^.$", kPlain, "\r", true},
      {"^.$", kJavaScript, "\r", false},  // "." stops at a carriage return as well
      {"^\\x41$", kJavaScript, "A", true},
      {"^\\u0041B$", kJavaScript, "AB", true},
      {"^[^]$", kJavaScript, "x", true},
      {"^[]$", kJavaScript, "", false},
      {"a", kPlain, kNotUtf8, false},  // a subject that is not UTF-8 never matches
      {"a", kJavaScript, kNotUtf8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " on " << testing::PrintToString(c.subject));
    auto r = Regex::compile(c.source, c.syntax);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->matches(c.subject), c.matches);
    EXPECT_EQ(r->captures(c.subject).has_value(), c.matches);
  }
}

TEST(Regex, CompileErrorsGiveTheEnginesTextAndOffset) {
  struct Case {
    const char* source;
    RegexSyntax syntax;
    const char* message;
    std::size_t offset;
  };
  const Case cases[] = {
      {"^($", kPlain, "missing closing parenthesis", 3},
      {"^[]$", kPlain, "missing terminating ] for character class", 4},
      {"^\\u0041$", kPlain, "PCRE2 does not support \\F, \\L, \\l, \\N{name}, \\U, or \\u", 3},
      {"a{2,1}", kJavaScript, "numbers out of order in {} quantifier", 5},
      {"(?<=a+)b", kJavaScript, "lookbehind assertion is not fixed length", 0},
  };
  for (const Case& c : cases) {
    auto r = Regex::compile(c.source, c.syntax);
    ASSERT_FALSE(r) << c.source;
    EXPECT_EQ(r.error().message, c.message) << c.source;
    EXPECT_EQ(r.error().offset, c.offset) << c.source;
  }
}

TEST(Regex, CapturesOfTheFirstMatch) {
  auto r = Regex::compile("(\\d+)-(x)?(y)", kPlain);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->group_count(), 3u);
  const std::vector<std::optional<std::string>> expected = {"12", std::nullopt, "y"};
  EXPECT_EQ(r->captures("a 12-y 34-xy"), expected);
  EXPECT_EQ(r->captures("none here"), std::nullopt);
  // Copies share the compiled expression.
  const Regex copy = *r;
  EXPECT_TRUE(copy.matches("7-xy"));
}

// Nested quantifiers on a subject that almost matches would take 2^64 steps unbounded; the
// bound ends the match as none.
TEST(Regex, AMatchPastItsWorkBoundIsNone) {
  auto r = Regex::compile("^(a+)+$", kPlain);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->matches(std::string(64, 'a') + "!"));
  EXPECT_TRUE(r->matches(std::string(64, 'a')));
}

}  // namespace
}  // namespace orvel
