// The file-system plugin's path scopes: entries, variables, matching rules, symbolic links and
// picked paths, against a temporary tree.
#include "shell/plugins/fs/path_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/plugins/fs/call_scope.h"
#include "shell/plugins/fs/resolve.h"

namespace orvel::fs {
namespace {

namespace stdfs = std::filesystem;

class PathScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::temp_directory_path() / "fs-scope-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = stdfs::canonical(tmpl).string();
    stdfs::create_directories(root_ + "/appdata/sub");
    stdfs::create_directories(root_ + "/other");
    touch("/appdata/top.txt");
    touch("/appdata/sub/deep.txt");
    touch("/appdata/.hidden");
    touch("/other/secret.txt");
    touch("/odd[name].txt");
  }
  void TearDown() override { stdfs::remove_all(root_); }

  void touch(const std::string& rel) { std::ofstream(root_ + rel) << "x"; }

  // $APPDATA is root/appdata; $EXE has no folder here; other "$" words are no variables.
  FolderOfVariable folders() const {
    return [root = root_](std::string_view name) -> std::optional<Expected<std::string>> {
      if (name == "$APPDATA") return Expected<std::string>(root + "/appdata");
      if (name == "$EXE") return Expected<std::string>(unexpected(std::string("unknown path")));
      return std::nullopt;
    };
  }

  std::unique_ptr<PathScope> scope(std::vector<std::string> allow, std::vector<std::string> deny,
                                   bool leading_dot) {
    auto s = build_scope(allow, deny, leading_dot, folders());
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error());
    return s ? std::move(*s) : std::make_unique<PathScope>(leading_dot);
  }

  bool allowed(const PathScope& s, const std::string& path) {
    auto form = matched_form(path);
    return form && s.allows(*form);
  }

  std::string root_;
};

TEST_F(PathScopeTest, EntriesDecideWhichPathsAreAllowed) {
  struct Case {
    std::vector<std::string> allow, deny;
    bool leading_dot;
    std::string path;  // "@" stands for the temporary root
    bool allowed;
  };
  const std::vector<Case> cases = {
      {{"**/*"}, {}, false, "/etc/hosts", true},
      {{"**/*"}, {}, false, "relative/x", true},
      {{"$APPDATA/*"}, {}, false, "@/appdata/top.txt", true},
      {{"$APPDATA/*"}, {}, false, "@/appdata/sub/deep.txt", false},
      {{"$APPDATA/**"}, {}, false, "@/appdata/top.txt", true},
      {{"$APPDATA/**"}, {}, false, "@/appdata/sub/deep.txt", true},
      {{"$APPDATA/**"}, {}, false, "@/other/secret.txt", false},
      {{"$EXE/*", "$APPDATA/*"}, {}, false, "@/appdata/top.txt", true},
      // The dot rule: a hidden name is matched only by a literal "." when the flag is on.
      {{"$APPDATA/*"}, {}, true, "@/appdata/.hidden", false},
      {{"$APPDATA/*"}, {}, false, "@/appdata/.hidden", true},
      {{"$APPDATA/.*"}, {}, true, "@/appdata/.hidden", true},
      // ASCII letters without case; other letters exactly.
      {{"@/APPDATA/TOP.TXT"}, {}, false, "@/appdata/top.txt", true},
      {{"/tmp/É"}, {}, false, "/tmp/é", false},
      // Deny wins over allow.
      {{"**/*"}, {"$APPDATA/**"}, false, "@/appdata/top.txt", false},
      {{"**/*"}, {"$APPDATA/**"}, false, "@/other/secret.txt", true},
      // ".." after the first component is dropped from an entry.
      {{"@/other/../appdata/*"}, {}, false, "@/other/appdata/x", true},
      {{"@/other/../appdata/*"}, {}, false, "@/appdata/top.txt", false},
      // Repeated separators and "." vanish from the path before matching.
      {{"$APPDATA/*"}, {}, false, "@//appdata/./top.txt", true},
      // "$appdata" in lower case is no variable.
      {{"$appdata/*"}, {}, false, "@/appdata/top.txt", false},
  };
  for (const Case& c : cases) {
    auto fill = [&](std::string s) {
      for (auto at = s.find('@'); at != std::string::npos; at = s.find('@'))
        s.replace(at, 1, root_);
      return s;
    };
    std::vector<std::string> allow, deny;
    for (const auto& a : c.allow) allow.push_back(fill(a));
    for (const auto& d : c.deny) deny.push_back(fill(d));
    auto s = scope(allow, deny, c.leading_dot);
    EXPECT_EQ(allowed(*s, fill(c.path)), c.allowed)
        << "allow " << (allow.empty() ? "" : allow[0]) << " path " << c.path;
  }
}

TEST_F(PathScopeTest, AnEntryWhoseFolderIsUnknownIsDropped) {
  auto s = scope({"$EXE/*"}, {}, false);
  EXPECT_EQ(s->allowed_count(), 0u);
  EXPECT_EQ(expand_variable("$EXE/x", folders()), std::nullopt);
  EXPECT_EQ(expand_variable("$APPDATA/x", folders()), root_ + "/appdata/x");
  EXPECT_EQ(expand_variable("$APPDATA", folders()), root_ + "/appdata");
  EXPECT_EQ(expand_variable("$NOPE/x", folders()), "$NOPE/x");
}

TEST_F(PathScopeTest, BadEntriesGiveTheirTexts) {
  auto bad = build_scope({"/a/[b"}, {}, false, folders());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("invalid glob pattern: ", 0), 0u) << bad.error();

  EXPECT_EQ(read_scope_entry(nlohmann::json("/a/*")).value(), "/a/*");
  EXPECT_EQ(read_scope_entry(nlohmann::json{{"path", "/b/*"}}).value(), "/b/*");
  for (const auto& shape : {nlohmann::json(5), nlohmann::json{{"path", 1}},
                            nlohmann::json::array({"/a"}), nlohmann::json()}) {
    auto r = read_scope_entry(shape);
    ASSERT_FALSE(r) << shape;
    EXPECT_EQ(r.error(), "data did not match any variant of untagged enum FsScopeEntry");
  }
}

TEST_F(PathScopeTest, SymbolicLinksAreMatchedByTheirTarget) {
  // A link inside the allowed folder that points out of it is not allowed, and the other way
  // round; a relative target counts from the link's folder.
  stdfs::create_symlink(root_ + "/other/secret.txt", root_ + "/appdata/out");
  stdfs::create_symlink(root_ + "/appdata/top.txt", root_ + "/other/in");
  stdfs::create_symlink("../other/secret.txt", root_ + "/appdata/rel-out");
  stdfs::create_symlink(root_ + "/appdata/missing", root_ + "/other/dangling-in");
  auto s = scope({"$APPDATA/**"}, {}, false);
  EXPECT_FALSE(allowed(*s, root_ + "/appdata/out"));
  EXPECT_TRUE(allowed(*s, root_ + "/other/in"));
  EXPECT_FALSE(allowed(*s, root_ + "/appdata/rel-out"));
  EXPECT_TRUE(allowed(*s, root_ + "/other/dangling-in"));
  EXPECT_EQ(matched_form(root_ + "/other/in"), root_ + "/appdata/top.txt");
}

TEST_F(PathScopeTest, NoLinkLeadsOutOfARestrictedScope) {
  // Only the folder "allowed" is open. A dangling link's target with "..", a name below a
  // linked folder, and a link to an existing file outside are all refused as the path the page
  // gave; names inside, and links that stay inside, pass in the form the command then opens.
  const std::string allowed = root_ + "/allowed";
  stdfs::create_directories(allowed + "/sub");
  touch("/allowed/old.txt");
  stdfs::create_symlink("../other/new.txt", allowed + "/x");
  stdfs::create_symlink(allowed + "/../other/new2.txt", allowed + "/abs");
  stdfs::create_symlink("../missing/../other/new3.txt", allowed + "/via-missing");
  stdfs::create_directory_symlink("../other", allowed + "/out-dir");
  stdfs::create_symlink("../other/secret.txt", allowed + "/out-file");
  stdfs::create_symlink("sub/../new4.txt", allowed + "/in");
  stdfs::create_symlink("../allowed/sub/new5.txt", allowed + "/round-trip");
  auto call = scope({root_ + "/allowed/**"}, {}, false);
  const PathScope plugin(true);

  struct Case {
    std::string path;
    std::optional<std::string> checked;  // nothing: refused
  };
  const std::vector<Case> cases = {
      {allowed + "/x", std::nullopt},
      {allowed + "/abs", std::nullopt},
      {allowed + "/via-missing", std::nullopt},
      {allowed + "/out-dir/new.txt", std::nullopt},
      {allowed + "/out-dir/sub/new.txt", std::nullopt},
      {allowed + "/out-file", std::nullopt},
      {allowed + "/new.txt", allowed + "/new.txt"},
      {allowed + "/old.txt", allowed + "/old.txt"},
      {allowed + "/sub/a/b.txt", allowed + "/sub/a/b.txt"},
      {allowed + "/in", allowed + "/new4.txt"},
      {allowed + "/round-trip", allowed + "/sub/new5.txt"},
  };
  for (const Case& c : cases) {
    auto r = check_path(c.path, plugin, *call, false);
    if (!c.checked) {
      ASSERT_FALSE(r) << c.path << " passed as " << r->checked;
      EXPECT_EQ(r.error(), "forbidden path: " + c.path);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->path, c.path);
    EXPECT_EQ(r->checked, *c.checked);
  }
  // Nothing was created outside by the checks themselves.
  EXPECT_FALSE(stdfs::exists(root_ + "/other/new.txt"));
}

TEST_F(PathScopeTest, AMissingPathIsMatchedByItsPlace) {
  stdfs::create_directory_symlink(root_ + "/other", root_ + "/appdata/linked");
  stdfs::create_symlink("../nowhere/../other/n.txt", root_ + "/appdata/dotted");
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {root_ + "/appdata/linked/new.txt", root_ + "/other/new.txt"},
      {root_ + "/appdata/dotted", root_ + "/other/n.txt"},
      {root_ + "/appdata/a/b", root_ + "/appdata/a/b"},
      {root_ + "//appdata/./a", root_ + "/appdata/a"},
      {"no-such-dir-here/x", "no-such-dir-here/x"},
  };
  for (const auto& [path, form] : cases) EXPECT_EQ(matched_form(path), form) << path;
  EXPECT_EQ(canonical_leading_form(root_ + "/appdata/linked/a/../b"), root_ + "/other/b");
}

TEST_F(PathScopeTest, AnEntryAlsoMatchesThroughItsCanonicalForm) {
  // An entry written through a linked folder matches the real path as well.
  stdfs::create_directory_symlink(root_ + "/appdata", root_ + "/linked");
  auto s = scope({root_ + "/linked/*"}, {}, false);
  EXPECT_EQ(s->allowed_count(), 2u);
  EXPECT_TRUE(allowed(*s, root_ + "/appdata/top.txt"));
  EXPECT_EQ(canonical_leading_form(root_ + "/linked/x/y"), root_ + "/appdata/x/y");
  EXPECT_EQ(canonical_leading_form("no-such-dir-here/x"), std::nullopt);
}

TEST_F(PathScopeTest, PickedPathsAreEscapedAndCoverTheirKind) {
  PathScope s(true);
  allow_picked_path(s, root_ + "/odd[name].txt", PickedPath::File);
  EXPECT_TRUE(allowed(s, root_ + "/odd[name].txt"));
  EXPECT_FALSE(allowed(s, root_ + "/oddn.txt"));

  PathScope entries(true);
  allow_picked_path(entries, root_ + "/appdata", PickedPath::FolderEntries);
  EXPECT_TRUE(allowed(entries, root_ + "/appdata"));
  EXPECT_TRUE(allowed(entries, root_ + "/appdata/top.txt"));
  EXPECT_FALSE(allowed(entries, root_ + "/appdata/sub/deep.txt"));
  EXPECT_FALSE(allowed(entries, root_ + "/appdata/.hidden"));

  PathScope below(true);
  allow_picked_path(below, root_ + "/appdata/", PickedPath::FolderRecursive);
  EXPECT_TRUE(allowed(below, root_ + "/appdata/sub/deep.txt"));
  EXPECT_FALSE(allowed(below, root_ + "/other/secret.txt"));

  // A folder picked through a link also opens its real path.
  stdfs::create_directory_symlink(root_ + "/other", root_ + "/via");
  PathScope linked(true);
  allow_picked_path(linked, root_ + "/via", PickedPath::FolderRecursive);
  EXPECT_TRUE(linked.allows(root_ + "/other/secret.txt"));
  EXPECT_TRUE(linked.allows(root_ + "/via/secret.txt"));
}

TEST(PathScopeRebuild, ComponentsAreJoinedAgain) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a//b/./c/", "/a/b/c"}, {"a/./b", "a/b"}, {"./a", "./a"}, {"/", "/"}, {"//", "/"}, {"", ""},
      {"a/../b", "a/../b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rebuild_path(in), out) << in;
}

}  // namespace
}  // namespace orvel::fs
