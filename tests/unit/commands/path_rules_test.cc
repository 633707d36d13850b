/*
 * Checks the path rules as plain functions on strings, with no harness and no file access: even
 * the folder that resolve starts from is passed in. Most tests are tables of an input and its
 * wanted result. The functions treat the same input differently on purpose-relevant points, such
 * as trailing separators and bytes that are not UTF-8, so a change to one table does not carry
 * over to the others.
 */
#include "shell/commands/path/path_rules.h"

#include <gtest/gtest.h>

namespace orvel::path_rules {
namespace {

// "!" + text marks an error result.
template <class R>
std::string shown(const R& r) {
  return r ? *r : "!" + r.error();
}

TEST(PathRules, Normalize) {
  // A ".." with nothing before it to remove is dropped when a name follows, so "../a" gives "a",
  // but ".." alone stays. When everything cancels, "a/.." leaves an empty string, while the
  // trailing separator of "a/../" turns the result into "./".
  const std::pair<std::string, std::string> cases[] = {
      {"a/./b/../c/", "a/c/"},
      {".", "."},
      {"..", ".."},
      {"", ""},
      {"/", "/"},
      {"//", "/"},
      {"/a//b///c", "/a/b/c"},
      {"a/b/", "a/b/"},
      {"a\\", "a\\/"},  // a "\" at the end counts as a separator: one "/" is still added
      {"/..", "/"},
      {"/a/../..", "/"},
      {"../a", "a"},
      {"a/..", ""},
      {"./", "./"},
      {"../", "../"},
      {"a/../", "./"},
      {"./a/b", "a/b"},
      {"/./a/.", "/a"},
      {"a/\xff/b", "a/b"},  // a name that is not UTF-8 is dropped, its separator stays
      {"\xff", ""},
      {"\xff/a", "a"},
      {"a\\/b", "a\\b"},
      {"中文/./目录/", "中文/目录/"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalize(in), want) << "[" << in << "]";
}

TEST(PathRules, Join) {
  using L = std::vector<std::string>;
  // The joined text is normalized, and an empty result becomes ".": "a" with "../.." cancels to
  // nothing and so gives ".". Empty elements add no separator, and a part ending in "\" gets no
  // "/" before the next one.
  const std::pair<L, std::string> cases[] = {
      {{"a", "", "b"}, "a/b"},
      {{}, "."},
      {{"a", "../.."}, "."},
      {{"a", "b/"}, "a/b"},
      {{"/a", "/b"}, "/a/b"},  // join concatenates: an absolute element does not replace
      {{"a/", "./b", "../c"}, "a/c"},
      {{"", ""}, "."},
      {{"/", ".."}, "/"},
      {{"a\\", "b"}, "a\\b"},
      {{"x", "\xfe", "y"}, "x/y"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(join(in), want) << testing::PrintToString(in);
}

TEST(PathRules, Resolve) {
  using L = std::vector<std::string>;
  // Here, unlike in join, a later absolute element discards what came before it, and a trailing
  // separator is lost. Surplus ".." steps stop at the root. A name that is not UTF-8 is kept with
  // U+FFFD instead of being dropped.
  const std::pair<L, std::string> cases[] = {
      {{}, "/work/dir"},
      {{"a", "b"}, "/work/dir/a/b"},
      {{"a", "/etc", "hosts"}, "/etc/hosts"},
      {{"../../../../x"}, "/x"},
      {{"./a/./b/.."}, "/work/dir/a"},
      {{"", "a//b/"}, "/work/dir/a/b"},
      {{"/"}, "/"},
      {{"\xff"}, "/work/dir/\xEF\xBF\xBD"},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(resolve("/work/dir", in), want) << testing::PrintToString(in);
}

TEST(PathRules, NameParts) {
  struct Case {
    std::string path;
    std::string dirname, extname, basename;
  };
  const std::string none_parent = "!path does not have a parent";
  const std::string none_ext = "!path does not have an extension";
  const std::string none_base = "!path does not have a basename";
  // An empty string is a success and differs from a "!" error: "a" has the parent "", while "/"
  // has none. Likewise "a." has an empty extension, but ".hidden" has none because its only dot
  // comes first.
  const Case cases[] = {
      {"/x/report.txt", "/x", "txt", "report.txt"},
      {"/a/b/", "/a", none_ext, "b"},
      {"a", "", none_ext, "a"},
      {"/", none_parent, none_ext, none_base},
      {"", none_parent, none_ext, none_base},
      {".", "", none_ext, none_base},
      {"..", "", none_ext, none_base},
      {"a/..", "a", none_ext, none_base},
      {"./a", ".", none_ext, "a"},
      {"a/.", "", none_ext, "a"},
      {"/a", "/", none_ext, "a"},
      {"a//b", "a", none_ext, "b"},
      {"/x/.hidden", "/x", none_ext, ".hidden"},
      {"archive.tar.gz", "", "gz", "archive.tar.gz"},
      {"a.", "", "", "a."},
      {"/x/.a.b", "/x", "b", ".a.b"},
      {"d/\xff.txt", "d", "txt", "\xEF\xBF\xBD.txt"},
      {"d/a.\xff", "d", none_ext, "a.\xEF\xBF\xBD"},
      // One U+FFFD for each maximal ill-formed piece: a cut-short sequence is one piece.
      {"\xE2\x82/a\xE2\x82\xFF.txt", "\xEF\xBF\xBD", "txt", "a\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(dirname(c.path)), c.dirname) << "[" << c.path << "]";
    EXPECT_EQ(shown(extname(c.path)), c.extname) << "[" << c.path << "]";
    EXPECT_EQ(shown(basename(c.path)), c.basename) << "[" << c.path << "]";
  }
}

TEST(PathRules, BasenameWithExtAndIsAbsolute) {
  // The ext is removed once, as a plain ending of the name, so "a.txt.txt" keeps one ".txt" and an
  // ext equal to the whole name leaves nothing.
  EXPECT_EQ(shown(basename("/x/report.txt", ".txt")), "report");
  EXPECT_EQ(shown(basename("/x/report.txt", "report.txt")), "");
  EXPECT_EQ(shown(basename("/x/report.txt", ".md")), "report.txt");
  EXPECT_EQ(shown(basename("/x/a.txt.txt", ".txt")), "a.txt");
  EXPECT_EQ(shown(basename("/", ".txt")), "!path does not have a basename");
  EXPECT_TRUE(is_absolute("/a"));
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("./a"));
}

TEST(PathRules, ResourceRelativeStaysInside) {
  // Steps upward are renamed, not cancelled: "a/../../b" keeps "a" and turns both ".." into
  // "_up_". A leading "/" becomes "_root_", so no result is absolute or climbs.
  const std::pair<std::string, std::string> cases[] = {
      {"../a/./b", "_up_/a/b"},
      {"/etc/hosts", "_root_/etc/hosts"},
      {"./x", "x"},
      {"a/../../b", "a/_up_/_up_/b"},
      {"", ""},
      {"..", "_up_"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(resource_relative(in), want) << in;
}

}  // namespace
}  // namespace orvel::path_rules
