/*
 * Checks how glob patterns compile and match: by a table of expected answers, by properties such
 * as an escaped path matching only itself, and by comparison with a separate reference matcher.
 * Glob::compile gives either a Glob or an error with a position and a message, and matches is
 * called only after a successful compile. The options go to matches, not to compile, so one
 * compiled pattern can be tried under several option sets. A match must cover the whole text; a
 * matching prefix is not enough.
 */
#include "shell/support/glob/glob.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/unit/glob/reference_glob.h"

namespace orvel {
namespace {

// Without opts a row runs under the defaults: letter case counts, wildcards cross "/", and a
// leading dot needs no literal ".". Both strings end at their first NUL, so a text with a NUL
// inside cannot be a row here; EscapeRoundTrips covers one.
struct Case {
  const char* pattern;
  const char* text;
  bool expected;
  GlobOptions opts = {};
};

// The flags are, in order, case_sensitive, require_literal_separator and
// require_literal_leading_dot. They are plain bools, so a swapped pair would still compile and
// quietly test another rule.
constexpr GlobOptions kPath{false, true, false};  // the file-system scope's options
constexpr GlobOptions kPathDot{false, true, true};
constexpr GlobOptions kNoCase{false, false, false};
constexpr GlobOptions kSep{true, true, false};
constexpr GlobOptions kDot{true, false, true};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Literals: whole text, case-sensitive by default.
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "mainx", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"", "a", false},
      // "?" is one code point.
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"ma?n", "maiin", false},
      {"?", "é", true},
      {"?", "日", true},
      {"??", "日", false},
      {"a?c", "a/c", true},
      {"a?c", "a/c", false, kSep},
      // "*" any run.
      {"*", "", true},
      {"*", "anything at all", true},
      {"m*n", "mn", true},
      {"m*n", "main", true},
      {"m*n", "mainx", false},
      {"*.txt", "a/b/c.txt", true},
      {"*.txt", "a/b/c.txt", false, kSep},
      {"/home/*", "/home/u", true, kSep},
      {"/home/*", "/home/u/x", false, kSep},
      {"/home/*", "/home/u/x", true},
      {"mailto:*", "mailto:a@b.c", true},
      {"https://*", "https://example.com/a/b?c#d", true},
      {"https://*", "http://example.com/", false},
      {"a*b*c*d", "aXbYcZd", true},
      {"a*b*c*d", "abcdabcd", true},
      {"a*b*c*d", "abdc", false},
      {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      // "**" as whole components.
      {"**", "", true},
      {"**", "/a/b/c", true},
      {"**/*", "/etc/hosts", true, kPath},
      {"**/*", "/", true, kPath},
      {"**/*", "relative", true, kPath},
      {"**/*", "/a/.hidden/b", true, kPath},
      {"**/*", "/a/.hidden/b", false, kPathDot},
      {"/home/u/Documents/**", "/home/u/Documents/a", true, kPath},
      {"/home/u/Documents/**", "/home/u/Documents/a/b/c.txt", true, kPath},
      {"/home/u/Documents/**", "/home/u/Documents/", true, kPath},
      {"/home/u/Documents/**", "/home/u/Documents", false, kPath},
      {"/home/u/Documents/**", "/home/u/Downloads/a", false, kPath},
      {"/home/u/Documents/**", "/HOME/U/documents/a", true, kPath},
      {"/home/u/Documents/*", "/home/u/Documents/a", true, kPath},
      {"/home/u/Documents/*", "/home/u/Documents/a/b", false, kPath},
      {"a/**/b", "a/b", true, kSep},
      {"a/**/b", "a/x/b", true, kSep},
      {"a/**/b", "a/x/y/z/b", true, kSep},
      {"a/**/b", "a/x/y/z/bb", false, kSep},
      {"a/**/b", "ab", false, kSep},
      {"**/b", "b", true, kSep},
      {"**/b", "x/y/b", true, kSep},
      {"**/b", "x/yb", false, kSep},
      {"**/**/b", "b", true, kSep},
      {"a/**/**", "a/", true, kSep},
      // Sets.
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[!abc]", "d", true},
      {"[!abc]", "a", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]", "d", true},
      {"[]]", "]", true},
      {"[]a]", "a", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[α-ω]", "λ", true},
      {"[α-ω]", "a", false},
      {"[!a]", "日", true},
      {"[/]", "/", true},
      {"[/]", "/", false, kSep},
      {"[!a]", "/", false, kSep},
      // Escapes through brackets.
      {"[*]", "*", true},
      {"[*]", "x", false},
      {"[?]", "?", true},
      {"[?]", "a", false},
      {"[[]", "[", true},
      // Case-insensitive: ASCII only.
      {"MAIN", "main", true, kNoCase},
      {"[A-C]", "b", true, kNoCase},
      {"[a-c]", "B", true, kNoCase},
      {"[!a-c]", "B", false, kNoCase},
      {"É", "é", false, kNoCase},
      {"m?in", "MAIN", true, kNoCase},
      // Leading dot.
      {"*", ".hidden", true},
      {"*", ".hidden", false, kDot},
      {"?hidden", ".hidden", false, kDot},
      {"[.]hidden", ".hidden", false, kDot},
      {".*", ".hidden", true, kDot},
      {"a/*", "a/.b", false, kDot},
      {"a/.*", "a/.b", true, kDot},
      {"a*", "a.b", true, kDot},
      {"a*", "a/.b", false, kDot},
      {"**", "a/.b/c", false, kDot},
      {"**/.b/*", "a/.b/c", true, kDot},
      // Invalid UTF-8 bytes stand for themselves.
      {"a\xff", "a\xff", true},
      {"a?", "a\xff", true},
      {"a?", "a\xe6\x97", false},
      {"a??", "a\xe6\x97", true},
  };
  return table;
}

TEST(Glob, CaseTable) {
  for (const Case& c : cases()) {
    auto g = Glob::compile(c.pattern);
    ASSERT_TRUE(g.has_value()) << c.pattern << ": " << g.error().to_string();
    EXPECT_EQ(g->matches(c.text, c.opts), c.expected)
        << "pattern \"" << c.pattern << "\" text \"" << c.text << "\" case_sensitive "
        << c.opts.case_sensitive << " literal_sep " << c.opts.require_literal_separator << " dot "
        << c.opts.require_literal_leading_dot;
  }
}

// pattern() gives back the text as it was written, with the brackets around "*" still there.
TEST(Glob, KeepsPatternText) {
  auto g = Glob::compile("/a/[*]/**");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->pattern(), "/a/[*]/**");
}

TEST(Glob, EscapeRoundTrips) {
  // The NUL path is given its length, 9, because a string built from the bare literal would stop
  // after "/nul".
  const std::vector<std::string> paths = {"/plain/path.txt",
                                          "/a/*",
                                          "/a/**/b",
                                          "/what?",
                                          "/[x]",
                                          "/]x[",
                                          "/a[!b]c",
                                          "/a-b/[a-z]",
                                          "/日本/ファイル*.txt",
                                          "/ends/with/]",
                                          "[",
                                          "]",
                                          "**",
                                          "/.hidden/*?[]",
                                          "",
                                          std::string("/nul\0byte", 9),
                                          "/x\xff[y]"};
  for (const auto& p : paths) {
    const std::string esc = Glob::escape(p);
    auto g = Glob::compile(esc);
    ASSERT_TRUE(g.has_value()) << esc << ": " << g.error().to_string();
    for (const GlobOptions& o : {GlobOptions{}, kPath, kPathDot, kDot}) {
      EXPECT_TRUE(g->matches(p, o)) << esc;
    }
    EXPECT_FALSE(g->matches(p + "x")) << esc;
    // The empty path is left out: it has no last byte to cut and no first byte to replace, and its
    // shortened form would be the empty text again, which does match.
    if (!p.empty()) {
      EXPECT_FALSE(g->matches(p.substr(0, p.size() - 1))) << esc;
      std::string other = p;
      other[0] = other[0] == 'q' ? 'r' : 'q';
      EXPECT_FALSE(g->matches(other)) << esc;
    }
  }
  // Each of "*", "?", "[" and "]" becomes a set of one character; other characters stay as they
  // are.
  EXPECT_EQ(Glob::escape("a*b?c[d]e"), "a[*]b[?]c[[]d[]]e");
}

TEST(Glob, EscapedFolderPatterns) {
  // The wildcard is added after escaping, since escape would turn it into a literal as well.
  // Unescaped, "[files]*" would be a set followed by a star and would match "f*", which the second
  // text below rules out.
  const std::string dir = Glob::escape("/home/u/my [files]*");
  auto all = Glob::compile(dir + "/**");
  auto direct = Glob::compile(dir + "/*");
  ASSERT_TRUE(all.has_value());
  ASSERT_TRUE(direct.has_value());
  EXPECT_TRUE(all->matches("/home/u/my [files]*/a/b", kPath));
  EXPECT_FALSE(all->matches("/home/u/my f*/a/b", kPath));
  EXPECT_TRUE(direct->matches("/home/u/my [files]*/a", kPath));
  EXPECT_FALSE(direct->matches("/home/u/my [files]*/a/b", kPath));
}

// pos counts from 0 and points at the start of the faulty part: the "[" of an unclosed set, the
// first star of a bad run, or the lower end of a bad range. In "ab[xz-b]" that is the "z", at 4.
struct ErrorCase {
  const char* pattern;
  std::size_t pos;
  const char* msg;
};

TEST(Glob, ErrorsCarryPositionAndMessage) {
  // "x[]" and "[!]" are unclosed because their "]" is taken as a member, which leaves no bracket
  // to end the set.
  const std::vector<ErrorCase> errors = {
      {"[abc", 0, "unclosed character class"},
      {"ab[", 2, "unclosed character class"},
      {"a/[!", 2, "unclosed character class"},
      {"x[]", 1, "unclosed character class"},
      {"[!]", 0, "unclosed character class"},
      {"a**", 1, "recursive wildcards must form a single path component"},
      {"**a", 0, "recursive wildcards must form a single path component"},
      {"a/***", 2, "recursive wildcards must form a single path component"},
      {"/a/b**/c", 4, "recursive wildcards must form a single path component"},
      {"[z-a]", 1, "invalid range in character class"},
      {"ab[xz-b]", 4, "invalid range in character class"},
  };
  for (const auto& e : errors) {
    auto g = Glob::compile(e.pattern);
    ASSERT_FALSE(g.has_value()) << e.pattern;
    EXPECT_EQ(g.error().pos, e.pos) << e.pattern;
    EXPECT_EQ(g.error().msg, e.msg) << e.pattern;
  }
  EXPECT_EQ(Glob::compile("[abc").error().to_string(),
            "Pattern syntax error near position 0: unclosed character class");
}

TEST(Glob, OverlongPatternIsRejected) {
  // Each "?" takes one step, so the pattern's length is its step count. The limit is inclusive:
  // exactly kMaxSteps compiles and must still match correctly at that size.
  std::string p(Glob::kMaxSteps + 10, '?');
  auto g = Glob::compile(p);
  ASSERT_FALSE(g.has_value());
  EXPECT_EQ(g.error().msg, "pattern is too long");
  auto ok = Glob::compile(std::string(Glob::kMaxSteps, '?'));
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->matches(std::string(Glob::kMaxSteps, 'x')));
  EXPECT_FALSE(ok->matches(std::string(Glob::kMaxSteps - 1, 'x')));
}

TEST(Glob, LongStarPatternsStayLinear) {
  // The pattern is 200 times "*a" and then "b". On a text of 5000 "a" a matcher that retries every
  // split of every star would practically never finish, as the missing "b" shows only at the end.
  std::string pattern;
  for (int k = 0; k < 200; ++k) pattern += "*a";
  pattern += "b";
  auto g = Glob::compile(pattern);
  ASSERT_TRUE(g.has_value());
  EXPECT_FALSE(g->matches(std::string(5000, 'a')));
  EXPECT_TRUE(g->matches(std::string(5000, 'a') + "b"));
}

// Random patterns and texts over a small alphabet, every option set, checked
// against the slow reference matcher (fixed seed: the same cases every run).
TEST(Glob, AgreesWithReferenceMatcher) {
  // Pieces are joined without regard to syntax, so some patterns are invalid, such as "**"
  // followed by "a". Those test that both parsers refuse the same input.
  static const std::vector<std::string> kPatternPieces = {
      "a", "b", ".", "/", "*", "?", "**", "[ab]", "[!a]", "[]a]", "[a-c]", "A", "é", "[*]", "/**/"};
  static const std::vector<std::string> kTextPieces = {"a", "b", "c", ".", "/", "A", "é", "*", "]"};
  std::mt19937 rng(12345);
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string pattern, text;
    // The count is drawn once, before the pieces: 0 to 6 for a pattern and 0 to 8 for a text, so
    // empty ones occur too.
    for (int k = static_cast<int>(rng() % 7); k > 0; --k) {
      pattern += kPatternPieces[rng() % kPatternPieces.size()];
    }
    for (int k = static_cast<int>(rng() % 9); k > 0; --k) {
      text += kTextPieces[rng() % kTextPieces.size()];
    }
    auto glob = Glob::compile(pattern);
    auto ref = reference::parse(pattern);
    // Once both sides agree on validity, a compiled glob also guarantees that ref holds a value,
    // which the dereference below relies on.
    ASSERT_EQ(glob.has_value(), ref.has_value()) << pattern;
    if (!glob) continue;
    for (int bits = 0; bits < 8; ++bits) {
      // Bits 0, 1 and 2 set the three flags in their order, so 0 to 7 covers every combination; 6,
      // for example, is kPathDot.
      const GlobOptions o{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
      ASSERT_EQ(glob->matches(text, o), reference::matches(*ref, text, o))
          << "pattern \"" << pattern << "\" text \"" << text << "\" options " << bits;
      ++compared;
    }
  }
  // Guards against a run that passes because nearly every pattern was refused. Each compiled
  // pattern adds 8 comparisons, so more than 6250 of the 20000 rounds must get that far.
  EXPECT_GT(compared, 50000);
}

}  // namespace
}  // namespace orvel
