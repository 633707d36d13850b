/*
 * Pins the rulebooks that build_rulebooks() returns, from their keys and counts down to single
 * rules, bundle members and scope entries. Most tests read one shared instance built on first use
 * and reach rules through find_rule, or through expand_bundle followed by one of the collectors.
 * The general tests cover the regular pairs of allow- and deny- rules and the order of storage.
 * The FsRulebook tests then rebuild the file-system identifiers from a word list and compare them
 * as sets. Counts recur between tests, so adding a rule usually means changing several of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "context/access/access_tables.h"
#include "tests/unit/access/bundle_expansion.h"

namespace orvel {
namespace {

using test::allowed_commands;
using test::expand_bundle;
using test::find_rule;
using test::scope_allow_entries;
using Strings = std::vector<std::string>;

const Rulebooks& books() {
  static const Rulebooks kBooks = build_rulebooks();
  return kBooks;
}

// Keeps the map's own order, which the tests that index into the result or compare positions
// depend on.
Strings rule_ids(const PluginRulebook& book) {
  Strings out;
  for (const auto& [id, rule] : book.rules) out.push_back(id);
  return out;
}

// Collects the string held under the given member, "url" for the opener or "path" for the file
// system. An entry without it is left out, which the comparison with the expected list then shows
// as a missing value.
Strings url_values(const std::vector<ScopeEntry>& entries, const char* member) {
  Strings out;
  for (const ScopeEntry& e : entries) {
    EXPECT_TRUE(e.is_map());
    EXPECT_EQ(e.as_map().size(), 1u);
    const ScopeEntry* value = e.member(member);
    if (value != nullptr && value->is_string()) out.push_back(value->as_string());
  }
  return out;
}

// Counts for one rulebook as stored. The default bundle is not part of bundles, and
// default_members is its length before expansion: "fs" has 3 members there but expands to 4 rules.
struct BookCounts {
  const char* key;
  std::size_t rules;
  std::size_t bundles;
  std::size_t default_members;
};

// Rows must stay in byte order of their key, because the test walks this table and the map side by
// side. "core" comes before "core:app" since a prefix sorts first. An odd rule count, as for
// "opener", means that some rule has no twin: three pairs and "allow-default-urls" make 7.
constexpr BookCounts kBookCounts[] = {
    {"clipboard-manager", 12, 0, 0},
    {"core", 0, 0, 9},
    {"core:app", 22, 0, 4},
    {"core:event", 8, 0, 4},
    {"core:image", 10, 0, 5},
    {"core:menu", 44, 0, 22},
    {"core:path", 16, 0, 8},
    {"core:resources", 2, 0, 1},
    {"core:tray", 22, 0, 11},
    {"core:webview", 36, 0, 4},
    {"core:window", 148, 0, 26},
    {"dialog", 10, 0, 5},
    {"fs", 136, 151, 3},
    {"http", 8, 0, 4},
    {"opener", 7, 0, 3},
    {"shell", 10, 0, 1},
};

TEST(Rulebooks, SixteenKeysInByteOrderWithTheirCounts) {
  // Fatal, since the iterator below advances once per table row and would run past the end of a
  // smaller map.
  ASSERT_EQ(books().size(), std::size(kBookCounts));
  auto it = books().begin();
  std::size_t rules = 0, bundles = 0;
  for (const BookCounts& c : kBookCounts) {
    SCOPED_TRACE(c.key);
    // Fatal as well: after one mismatch each later row would be compared with the wrong rulebook
    // and bury the real cause.
    ASSERT_EQ(it->first, c.key);
    const PluginRulebook& book = it->second;
    EXPECT_EQ(book.rules.size(), c.rules);
    EXPECT_EQ(book.bundles.size(), c.bundles);
    ASSERT_TRUE(book.default_bundle.has_value());
    EXPECT_EQ(book.default_bundle->identifier, "default");
    EXPECT_EQ(book.default_bundle->description, "");
    EXPECT_EQ(book.default_bundle->members.size(), c.default_members);
    EXPECT_FALSE(book.global_scope_schema.has_value());
    EXPECT_EQ(book.bundles.count("default"), 0u);
    // The map key repeats the identifier stored in the record, and the two must not drift apart.
    for (const auto& [id, rule] : book.rules) EXPECT_EQ(id, rule.identifier);
    for (const auto& [id, bundle] : book.bundles) {
      EXPECT_EQ(id, bundle.identifier);
      EXPECT_EQ(bundle.description, "");
    }
    rules += book.rules.size();
    bundles += book.bundles.size();
    ++it;
  }
  EXPECT_EQ(rules, 491u);
  EXPECT_EQ(bundles, 151u);
}

TEST(Rulebooks, LookupsAreByExactKey) {
  // Parts of the shell are found only under their "core:" name and plugins only without it.
  // Lookups respect case, and neither a bare "core:" nor a shortened "clipboard" finds anything.
  const std::pair<const char*, bool> cases[] = {
      {"window", false},  {"app", false},         {"core:window", true}, {"core:app", true},
      {"core", true},     {"Core:window", false}, {"core:", false},      {"fs", true},
      {"core:fs", false}, {"clipboard", false},
  };
  for (const auto& [key, found] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(books().count(key) == 1, found);
  }
}

TEST(Rulebooks, NoRuleHasDescriptionScopeDenyPlatformsOrVersion) {
  std::size_t with_scope = 0;
  for (const auto& [key, book] : books()) {
    for (const auto& [id, rule] : book.rules) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_FALSE(rule.description.has_value());
      EXPECT_FALSE(rule.scope_deny.has_value());
      EXPECT_FALSE(rule.platforms.has_value());
      EXPECT_FALSE(rule.version.has_value());
      if (rule.scope_allow) {
        ++with_scope;
        EXPECT_TRUE(key == "fs" || key == "opener");
      }
    }
  }
  // The file system adds 75, three scope rules for each of 25 words, and the opener adds its one
  // URL rule.
  EXPECT_EQ(with_scope, 75u + 1u);
}

// Every rule named allow-/deny- is the regular family's, except the opener's scope rule and
// the two wider file-system allow rules.
TEST(Rulebooks, AllowDenyIdentifiersFollowTheFamily) {
  // Rules that carry the prefix but break the pattern. "allow-write-file" and
  // "allow-read-text-file-lines" allow more than one command, while the opener's URL rule and the
  // two webview data rules name no command at all.
  const std::set<std::pair<std::string, std::string>> irregular = {
      {"opener", "allow-default-urls"},
      {"fs", "allow-read-text-file-lines"},
      {"fs", "allow-write-file"},
      {"fs", "deny-webview-data-linux"},
      {"fs", "deny-webview-data-windows"}};
  for (const auto& [key, book] : books()) {
    for (const auto& [id, rule] : book.rules) {
      const bool allow = id.starts_with("allow-");
      // Rules without either prefix, such as "read-all" or "scope-app", belong to no pair and are
      // passed over.
      if ((!allow && !id.starts_with("deny-")) || irregular.count({key, id})) continue;
      SCOPED_TRACE(key + " " + id);
      const Strings& own = allow ? rule.allowed_commands : rule.denied_commands;
      const Strings& other = allow ? rule.denied_commands : rule.allowed_commands;
      ASSERT_EQ(own.size(), 1u);
      EXPECT_TRUE(other.empty());
      // The identifier is rebuilt from the command, not the other way round: "set_title" becomes
      // "set-title" and has to match "allow-set-title" or "deny-set-title".
      std::string expected = own[0];
      std::replace(expected.begin(), expected.end(), '_', '-');
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + expected);
      EXPECT_FALSE(rule.scope_allow.has_value());
      // Its twin exists.
      EXPECT_NE(find_rule(books(), key, (allow ? "deny-" : "allow-") + expected), nullptr);
    }
  }
}

// An empty list and nullopt mean different things. Strings{} says that the rule exists and allows
// nothing, as in the deny- rows. With nullopt the lookup must return null, and denied is not read.
struct RuleCase {
  const char* book;
  const char* id;
  std::optional<Strings> allowed;  // nullopt: the identifier names no rule
  Strings denied;
};

TEST(Rulebooks, RuleLookupsWithinOneRulebook) {
  // The same identifier may occur in several books, as "allow-open" does in dialog, shell and fs,
  // and each book answers for itself. Identifiers use dashes where commands use underscores, so
  // "allow-set_title" finds nothing. "default" of fs finds nothing either, because it names a
  // bundle and not a rule.
  const RuleCase cases[] = {
      {"core:app", "allow-app-hide", Strings{"app_hide"}, {}},
      {"core:app", "deny-app-hide", Strings{}, {"app_hide"}},
      {"core:app", "allow-app_hide", std::nullopt, {}},
      {"core:app", "allow-set-dock-visibility", Strings{"set_dock_visibility"}, {}},
      {"core:app", "allow-orvel-version", Strings{"orvel_version"}, {}},
      {"core:app", "deny-orvel-version", Strings{}, {"orvel_version"}},
      {"core", "allow-listen", std::nullopt, {}},
      {"core:event", "allow-listen", Strings{"listen"}, {}},
      {"core:menu", "allow-set-icon", Strings{"set_icon"}, {}},
      {"core:tray", "allow-set-icon", Strings{"set_icon"}, {}},
      {"core:image", "allow-new", Strings{"new"}, {}},
      {"core:resources", "allow-close", Strings{"close"}, {}},
      {"core:resources", "deny-close", Strings{}, {"close"}},
      {"core:webview", "allow-print", Strings{"print"}, {}},
      {"core:webview", "allow-reparent", Strings{"reparent"}, {}},
      {"core:webview", "deny-internal-toggle-devtools", Strings{}, {"internal_toggle_devtools"}},
      {"core:window", "allow-maximize", Strings{"maximize"}, {}},
      {"core:window", "deny-maximize", Strings{}, {"maximize"}},
      {"core:window", "allow-minimize", Strings{"minimize"}, {}},
      {"core:window", "deny-minimize", Strings{}, {"minimize"}},
      {"core:window", "allow-internal-toggle-maximize", Strings{"internal_toggle_maximize"}, {}},
      {"core:window", "allow-toggle-maximize", Strings{"toggle_maximize"}, {}},
      {"core:window", "deny-toggle-maximize", Strings{}, {"toggle_maximize"}},
      {"core:window", "allow-set-title", Strings{"set_title"}, {}},
      {"core:window", "allow-set-size", Strings{"set_size"}, {}},
      {"core:window", "allow-set_title", std::nullopt, {}},
      {"dialog", "allow-open", Strings{"open"}, {}},
      {"shell", "allow-open", Strings{"open"}, {}},
      {"shell", "deny-open", Strings{}, {"open"}},
      {"fs", "allow-open", Strings{"open"}, {}},
      {"fs", "allow-write", Strings{"write"}, {}},
      {"fs", "allow-write-file", Strings{"write_file", "open", "write"}, {}},
      {"fs", "deny-write-file", Strings{}, {"write_file"}},
      {"fs",
       "allow-read-text-file-lines",
       Strings{"read_text_file_lines", "read_text_file_lines_next"},
       {}},
      {"fs", "deny-read-text-file-lines", Strings{}, {"read_text_file_lines"}},
      {"fs", "allow-read-text-file-lines-next", Strings{"read_text_file_lines_next"}, {}},
      {"fs", "create-app-specific-dirs", Strings{"mkdir", "scope-app-index"}, {}},
      {"fs",
       "read-app-specific-dirs-recursive",
       Strings{"read_dir", "read_file", "read_text_file", "read_text_file_lines",
               "read_text_file_lines_next", "exists", "scope-app-recursive"},
       {}},
      {"fs", "scope", Strings{}, {}},
      {"fs", "deny-webview-data-linux", Strings{}, {}},
      {"fs", "default", std::nullopt, {}},
      {"http", "allow-fetch", Strings{"fetch"}, {}},
      {"opener", "allow-default-urls", Strings{}, {}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.book) + " " + c.id);
    const AccessRule* rule = find_rule(books(), c.book, c.id);
    // Tests presence and absence in one step. After it, a rule that was found also means that
    // allowed holds a value, which the dereference below needs.
    ASSERT_EQ(rule != nullptr, c.allowed.has_value());
    if (rule == nullptr) continue;
    EXPECT_EQ(rule->allowed_commands, *c.allowed);
    EXPECT_EQ(rule->denied_commands, c.denied);
  }
}

// Two identifiers of one book, of which the first must be stored somewhere before the second, not
// necessarily right before it.
struct OrderCase {
  const char* book;
  const char* before;
  const char* after;
};

TEST(Rulebooks, RulesAreStoredInIdentifierByteOrder) {
  // The dash sorts before every letter, so "allow-set-max-size" precedes "allow-set-maximizable":
  // after the common "allow-set-max" a dash meets an "i". An identifier that is a prefix of
  // another comes first, as "scope" does before "scope-app".
  const OrderCase cases[] = {
      {"core:window", "allow-set-max-size", "allow-set-maximizable"},
      {"core:window", "allow-set-title", "allow-set-title-bar-style"},
      {"core:window", "allow-internal-toggle-maximize", "allow-is-always-on-top"},
      {"core:window", "allow-unminimize", "deny-available-monitors"},
      {"core:menu", "allow-set-as-app-menu", "allow-set-as-help-menu-for-nsapp"},
      {"core:event", "allow-emit", "allow-listen"},
      {"opener", "allow-default-urls", "allow-open-path"},
      {"fs", "allow-write-text-file", "create-app-specific-dirs"},
      {"fs", "scope", "scope-app"},
      {"fs", "scope-video-recursive", "write-all"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.book) + ": " + c.before + " < " + c.after);
    const Strings ids = rule_ids(books().at(c.book));
    auto before = std::find(ids.begin(), ids.end(), c.before);
    auto after = std::find(ids.begin(), ids.end(), c.after);
    // Both searches must succeed before positions are compared, since a missing identifier would
    // give the end iterator and could make the order look right.
    ASSERT_NE(before, ids.end());
    ASSERT_NE(after, ids.end());
    EXPECT_LT(before, after);
    if (std::string_view(c.after).starts_with("deny-")) {
      EXPECT_EQ(after - before, 1);  // the last allow- rule, then the first deny- rule
    }
  }
  // In the books of the family alone, every allow- rule comes before every deny- rule and
  // the two halves name the same commands.
  for (const char* key :
       {"clipboard-manager", "core:app", "core:event", "core:image", "core:menu", "core:path",
        "core:resources", "core:tray", "core:webview", "core:window", "dialog", "http", "shell"}) {
    SCOPED_TRACE(key);
    const Strings ids = rule_ids(books().at(key));
    // These books consist of pairs only, so the allow- half and the deny- half are equally long.
    // fs and opener are left out because they hold rules without a twin.
    const std::size_t half = ids.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
      ASSERT_TRUE(ids[i].starts_with("allow-"));
      // substr(6) removes "allow-". What remains sorts the same way in both halves, so twins lie
      // exactly half apart: in the window book "allow-available-monitors" is at 0 and
      // "deny-available-monitors" at 74.
      EXPECT_EQ("deny-" + ids[i].substr(6), ids[half + i]);
    }
  }
}

TEST(Rulebooks, WindowRulebookStartsAndEndsAsListed) {
  const Strings ids = rule_ids(books().at("core:window"));
  // 148 rules are 74 pairs, so the last allow- rule is at 73 and the first deny- rule at 74. The
  // check is fatal because fixed positions are read next.
  ASSERT_EQ(ids.size(), 148u);
  EXPECT_EQ(ids.front(), "allow-available-monitors");
  EXPECT_EQ(ids[1], "allow-center");
  EXPECT_EQ(ids[73], "allow-unminimize");
  EXPECT_EQ(ids[74], "deny-available-monitors");
  EXPECT_EQ(ids.back(), "deny-unminimize");
}

// A rulebook and the commands its default bundle allows, in member order and not in the byte order
// of the stored rules.
struct ExpansionCase {
  const char* book;
  Strings commands;
};

TEST(Rulebooks, DefaultBundlesExpandToTheirCommandsInOrder) {
  // The number of commands can differ from the number of members. The opener has three members but
  // two commands, because its URL rule carries only scope entries. The fs row gets nine commands
  // from two rules, and its two deny- rules add none. The default bundle of clipboard-manager is
  // empty.
  const ExpansionCase cases[] = {
      {"clipboard-manager", {}},
      {"core:app", {"version", "name", "orvel_version", "identifier"}},
      {"core:event", {"listen", "unlisten", "emit", "emit_to"}},
      {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"core:path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
        "is_absolute"}},
      {"core:resources", {"close"}},
      {"core:webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"core:window", {"get_all_windows",    "scale_factor",
                       "inner_position",     "outer_position",
                       "inner_size",         "outer_size",
                       "is_fullscreen",      "is_minimized",
                       "is_maximized",       "is_focused",
                       "is_decorated",       "is_resizable",
                       "is_maximizable",     "is_minimizable",
                       "is_closable",        "is_visible",
                       "is_enabled",         "title",
                       "current_monitor",    "primary_monitor",
                       "monitor_from_point", "available_monitors",
                       "cursor_position",    "theme",
                       "is_always_on_top",   "internal_toggle_maximize"}},
      {"dialog", {"ask", "confirm", "message", "save", "open"}},
      {"http", {"fetch", "fetch_cancel", "fetch_read_body", "fetch_send"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"shell", {"open"}},
      {"fs",
       {"mkdir", "scope-app-index", "read_dir", "read_file", "read_text_file",
        "read_text_file_lines", "read_text_file_lines_next", "exists", "scope-app-recursive"}},
  };
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.book);
    const auto expansion = expand_bundle(books(), c.book, "default");
    EXPECT_EQ(allowed_commands(expansion), c.commands);
    for (const auto& r : expansion) {
      // None of these default bundles reaches into another rulebook.
      EXPECT_EQ(r.book, c.book);
      // Only the fs default bundle may bring in rules named deny-, which it does for the two
      // webview data rules.
      EXPECT_FALSE(r.rule->identifier.starts_with("deny-") && r.book != "fs");
    }
  }
  // The two long lists are checked by length and by a few positions.
  // CoreDefaultGathersTheNinePartsInOrder counts the same 22 and 11 rules again as parts of
  // "core".
  const auto menu = allowed_commands(expand_bundle(books(), "core:menu", "default"));
  ASSERT_EQ(menu.size(), 22u);
  EXPECT_EQ(menu.front(), "new");
  EXPECT_EQ(menu[17], "set_as_windows_menu_for_nsapp");
  EXPECT_EQ(menu.back(), "set_icon");
  const auto tray = allowed_commands(expand_bundle(books(), "core:tray", "default"));
  ASSERT_EQ(tray.size(), 11u);
  EXPECT_EQ(tray.front(), "new");
  EXPECT_EQ(tray.back(), "set_show_menu_on_left_click");
}

TEST(Rulebooks, CoreDefaultGathersTheNinePartsInOrder) {
  const PluginRulebook& core = books().at("core");
  EXPECT_TRUE(core.rules.empty());
  EXPECT_TRUE(core.bundles.empty());
  // The members are listed in an order of their own, starting with path and ending with tray, and
  // the expansion keeps it. The "core" book has no rules, so everything it grants comes through
  // these qualified names.
  EXPECT_EQ(core.default_bundle->members,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
  const auto expansion = expand_bundle(books(), "core", "default");
  // 85 is the sum of the counts below, so the running index cannot leave the list.
  ASSERT_EQ(expansion.size(), 85u);
  const std::pair<const char*, std::size_t> parts[] = {
      {"core:path", 8},      {"core:event", 4}, {"core:window", 26},
      {"core:webview", 4},   {"core:app", 4},   {"core:image", 5},
      {"core:resources", 1}, {"core:menu", 22}, {"core:tray", 11}};
  // The position runs on from part to part: core:path fills 0 to 7, core:event 8 to 11,
  // core:window 12 to 37.
  std::size_t at = 0;
  for (const auto& [part, count] : parts) {
    for (std::size_t i = 0; i < count; ++i, ++at) EXPECT_EQ(expansion[at].book, part) << at;
  }
  const Strings commands = allowed_commands(expansion);
  // The first command comes from the path part and the last from the tray part, which confirms the
  // order at both ends.
  EXPECT_EQ(commands.front(), "resolve_directory");
  EXPECT_EQ(commands.back(), "set_show_menu_on_left_click");
}

TEST(Rulebooks, QualifiedMembersSplitAtTheLastColon) {
  // "core:resources:default" is the default bundle of "core:resources" ...
  const auto expansion = expand_bundle(books(), "core:resources", "default");
  ASSERT_EQ(expansion.size(), 1u);
  EXPECT_EQ(expansion[0].rule->identifier, "allow-close");
  // ... and split at its first ":" it would name "resources:default" of "core", which has none.
  const PluginRulebook& core = books().at("core");
  EXPECT_EQ(core.bundles.count("resources:default"), 0u);
  EXPECT_EQ(core.rules.count("resources:default"), 0u);
  // A colon is split only in member names, not in the bundle name given to expand_bundle.
  // "resources:default" is therefore looked up whole in "core", is not found, and throws.
  EXPECT_THROW(expand_bundle(books(), "core", "resources:default"), std::logic_error);
}

TEST(Rulebooks, OpenerDefaultUrlsAndItsExpansion) {
  const AccessRule* urls = find_rule(books(), "opener", "allow-default-urls");
  ASSERT_NE(urls, nullptr);
  ASSERT_TRUE(urls->scope_allow.has_value());
  const Strings expected = {"mailto:*", "tel:*", "http://*", "https://*"};
  EXPECT_EQ(url_values(*urls->scope_allow, "url"), expected);
  const auto expansion = expand_bundle(books(), "opener", "default");
  // The expansion yields the same four URLs as the rule alone, so the other members of the
  // opener's default bundle carry no scope entries.
  EXPECT_EQ(url_values(scope_allow_entries(expansion), "url"), expected);
  // "allow-default-urls" is the only identifier here without a deny- twin.
  EXPECT_EQ(rule_ids(books().at("opener")),
            (Strings{"allow-default-urls", "allow-open-path", "allow-open-url",
                     "allow-reveal-item-in-dir", "deny-open-path", "deny-open-url",
                     "deny-reveal-item-in-dir"}));
  // An empty default bundle expands to no rules, and the collector then returns an empty list
  // without an error.
  EXPECT_TRUE(scope_allow_entries(expand_bundle(books(), "clipboard-manager", "default")).empty());
}

// Rules, bundles and whole rulebooks follow the same policy: the later record takes the place of
// the earlier one and nothing is merged. The command changes from "x" to "y", the bundle loses its
// member, and the second, empty rulebook leaves no rules under "k".
TEST(Rulebooks, AddingUnderAnExistingIdentifierKeepsTheLaterRecord) {
  PluginRulebook book;
  book.add_rule({.identifier = "allow-x", .allowed_commands = {"x"}});
  book.add_rule({.identifier = "allow-x", .allowed_commands = {"y"}});
  ASSERT_EQ(book.rules.size(), 1u);
  EXPECT_EQ(book.rules.at("allow-x").allowed_commands, Strings{"y"});
  book.add_bundle({.identifier = "b", .members = {"allow-x"}});
  book.add_bundle({.identifier = "b", .members = {}});
  ASSERT_EQ(book.bundles.size(), 1u);
  EXPECT_TRUE(book.bundles.at("b").members.empty());
  Rulebooks map;
  add_rulebook(map, "k", book);
  add_rulebook(map, "k", PluginRulebook{});
  ASSERT_EQ(map.size(), 1u);
  EXPECT_TRUE(map.at("k").rules.empty());
}

// Compares a fresh build with the shared one, so a build must not depend on an earlier one having
// run.
TEST(Rulebooks, TwoBuildsAreEqual) { EXPECT_EQ(build_rulebooks(), books()); }

// --- The file-system rulebook -------------------------------------------------------------

const char* const kWords[] = {"app",      "appcache",  "appconfig", "appdata",  "applocaldata",
                              "applog",   "audio",     "cache",     "config",   "data",
                              "desktop",  "document",  "download",  "exe",      "font",
                              "home",     "localdata", "log",       "picture",  "public",
                              "resource", "runtime",   "temp",      "template", "video"};

TEST(FsRulebook, ScopeRulesHoldPathEntriesOfTheirWord) {
  const PluginRulebook& fs = books().at("fs");
  struct Case {
    const char* id;
    Strings paths;
  };
  const Case cases[] = {
      {"scope-app",
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*",
        "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
      {"scope-app-index", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
      {"scope-app-recursive",
       {"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
        "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}},
      {"scope-download", {"$DOWNLOAD", "$DOWNLOAD/*"}},
      {"scope-download-index", {"$DOWNLOAD"}},
      {"scope-download-recursive", {"$DOWNLOAD", "$DOWNLOAD/**"}},
      {"scope-log-index", {"$LOG"}},
      {"scope-applocaldata-recursive", {"$APPLOCALDATA", "$APPLOCALDATA/**"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const AccessRule& rule = fs.rules.at(c.id);
    EXPECT_TRUE(rule.allowed_commands.empty());
    EXPECT_TRUE(rule.denied_commands.empty());
    ASSERT_TRUE(rule.scope_allow.has_value());
    EXPECT_EQ(url_values(*rule.scope_allow, "path"), c.paths);
  }
  std::size_t entries = 0, scope_rules = 0;
  for (const auto& [id, rule] : fs.rules) {
    // Rules without scope entries are skipped here. The rule named "scope" is one of them,
    // although its name suggests otherwise.
    if (!rule.scope_allow) continue;
    ++scope_rules;
    EXPECT_TRUE(id.starts_with("scope-")) << id;
    for (const ScopeEntry& e : *rule.scope_allow) {
      ++entries;
      EXPECT_FALSE(e.is_string());
      EXPECT_NE(e.member("path"), nullptr);
    }
  }
  EXPECT_EQ(scope_rules, 75u);
  // The 24 ordinary words have 2 + 1 + 2 entries each, which makes 120. "app" has 10 + 5 + 10, and
  // the total is 145.
  EXPECT_EQ(entries, 145u);
}

TEST(FsRulebook, SixBundlesPerWordAndDenyDefault) {
  const PluginRulebook& fs = books().at("fs");
  // Maps the end of a bundle's identifier to its two members: a command rule before the bar, and
  // the end of a scope rule after it. With the word "download", "-meta" gives
  // "allow-download-meta" with "read-meta" and "scope-download-index". Nothing after the bar means
  // the plain scope rule, so "-read" gives "read-all" and "scope-download".
  const std::pair<const char*, const char*> shapes[] = {
      {"-meta", "read-meta|-index"}, {"-meta-recursive", "read-meta|-recursive"},
      {"-read", "read-all|"},        {"-read-recursive", "read-all|-recursive"},
      {"-write", "write-all|"},      {"-write-recursive", "write-all|-recursive"}};
  std::set<std::string> expected_ids = {"deny-default"};
  for (const char* word : kWords) {
    for (const auto& [suffix, members] : shapes) {
      const std::string id = std::string("allow-") + word + suffix;
      expected_ids.insert(id);
      SCOPED_TRACE(id);
      const std::string_view m = members;
      const auto bar = m.find('|');
      auto it = fs.bundles.find(id);
      ASSERT_NE(it, fs.bundles.end());
      EXPECT_EQ(it->second.members,
                (Strings{std::string(m.substr(0, bar)),
                         std::string("scope-") + word + std::string(m.substr(bar + 1))}));
      // Both members are rules of this same book, so expanding such a bundle takes a single step
      // and yields exactly one command rule and one scope rule.
      for (const auto& member : it->second.members) EXPECT_EQ(fs.rules.count(member), 1u);
    }
  }
  std::set<std::string> ids;
  for (const auto& [id, bundle] : fs.bundles) ids.insert(id);
  // Compared as whole sets, so an additional bundle fails too. 25 words with six shapes and
  // "deny-default" make the 151 of kBookCounts.
  EXPECT_EQ(ids, expected_ids);
  EXPECT_EQ(fs.bundles.begin()->first, "allow-app-meta");
  EXPECT_EQ(fs.bundles.rbegin()->first, "deny-default");
  EXPECT_EQ(fs.bundles.at("allow-download-read").members, (Strings{"read-all", "scope-download"}));
  EXPECT_EQ(fs.bundles.at("allow-app-meta").members, (Strings{"read-meta", "scope-app-index"}));
  const auto deny_default = expand_bundle(books(), "fs", "deny-default");
  ASSERT_EQ(deny_default.size(), 2u);
  EXPECT_EQ(deny_default[0].rule->identifier, "deny-webview-data-linux");
  EXPECT_EQ(deny_default[1].rule->identifier, "deny-webview-data-windows");
  // Despite their names, the two rules behind "deny-default" allow no commands and carry no allow
  // entries, so the bundle adds nothing to either collected list.
  EXPECT_TRUE(allowed_commands(deny_default).empty());
  EXPECT_TRUE(scope_allow_entries(deny_default).empty());
}

TEST(FsRulebook, RuleIdentifiersAreThePairsCompositesEmptiesAndScopes) {
  // The identifiers that follow no pattern are spelled out, and the loops below add the rest: 11
  // here, 25 allow- and deny- pairs, and three scopes for each of 25 words make 136.
  std::set<std::string> expected = {"create-app-specific-dirs",
                                    "read-all",
                                    "read-app-specific-dirs-recursive",
                                    "read-dirs",
                                    "read-files",
                                    "read-meta",
                                    "write-all",
                                    "write-files",
                                    "scope",
                                    "deny-webview-data-linux",
                                    "deny-webview-data-windows"};
  for (const char* suffix : {"copy-file",
                             "create",
                             "exists",
                             "fstat",
                             "ftruncate",
                             "lstat",
                             "mkdir",
                             "open",
                             "read",
                             "read-dir",
                             "read-file",
                             "read-text-file",
                             "read-text-file-lines",
                             "read-text-file-lines-next",
                             "remove",
                             "rename",
                             "seek",
                             "size",
                             "stat",
                             "truncate",
                             "unwatch",
                             "watch",
                             "write",
                             "write-file",
                             "write-text-file"}) {
    expected.insert(std::string("allow-") + suffix);
    expected.insert(std::string("deny-") + suffix);
  }
  for (const char* word : kWords) {
    for (const char* suffix : {"", "-index", "-recursive"}) {
      expected.insert(std::string("scope-") + word + suffix);
    }
  }
  // A set drops duplicates, so this count shows that the generated names do not collide and that
  // no name was listed twice.
  ASSERT_EQ(expected.size(), 136u);
  const Strings ids = rule_ids(books().at("fs"));
  // Only membership is compared here, because the set sorts the names anyway. The order of storage
  // has its own test.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), expected);
}

TEST(FsRulebook, DefaultBundleExpandsToItsFourRules) {
  const auto expansion = expand_bundle(books(), "fs", "default");
  Strings ids;
  for (const auto& r : expansion) ids.push_back(r.rule->identifier);
  // Three members become four rules because one of them is the bundle "deny-default", which is
  // replaced in place by its two rules.
  EXPECT_EQ(ids, (Strings{"create-app-specific-dirs", "read-app-specific-dirs-recursive",
                          "deny-webview-data-linux", "deny-webview-data-windows"}));
  EXPECT_TRUE(scope_allow_entries(expansion).empty());
}

TEST(FsRulebook, CompositeRulesRelateAsDescribed) {
  const PluginRulebook& fs = books().at("fs");
  // The larger rules are described through the smaller ones: "read-all" is "read_dir", then the
  // commands of "read-files", then "watch" and "unwatch". A command added to one of them has to be
  // added at the matching place in the other.
  const Strings& read_all = fs.rules.at("read-all").allowed_commands;
  // Fatal, since the slices below step one from the front and two from the back. They leave the 11
  // commands of "read-files".
  ASSERT_EQ(read_all.size(), 14u);
  EXPECT_EQ(read_all.front(), "read_dir");
  EXPECT_EQ(Strings(read_all.end() - 2, read_all.end()), (Strings{"watch", "unwatch"}));
  EXPECT_EQ(fs.rules.at("read-files").allowed_commands,
            Strings(read_all.begin() + 1, read_all.end() - 2));
  Strings dirs_and_size = fs.rules.at("read-dirs").allowed_commands;
  dirs_and_size.push_back("size");
  // "read-meta" is "read-dirs" with "size" at the end, and the position matters because the
  // vectors are compared in order.
  EXPECT_EQ(fs.rules.at("read-meta").allowed_commands, dirs_and_size);
  Strings mkdir_and_files = {"mkdir"};
  for (const auto& c : fs.rules.at("write-files").allowed_commands) mkdir_and_files.push_back(c);
  // "write-all" is "mkdir" followed by "write-files", in that order.
  EXPECT_EQ(fs.rules.at("write-all").allowed_commands, mkdir_and_files);
  for (const char* id : {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "read-all",
                         "read-dirs", "read-files", "read-meta", "write-all", "write-files",
                         "scope", "deny-webview-data-linux", "deny-webview-data-windows"}) {
    SCOPED_TRACE(id);
    // These rules limit no paths by themselves. In the "allow-" bundles the paths come from the
    // scope rule that is paired with the command rule.
    EXPECT_FALSE(fs.rules.at(id).scope_allow.has_value());
    EXPECT_TRUE(fs.rules.at(id).denied_commands.empty());
  }
  const Strings ids = rule_ids(fs);
  EXPECT_EQ(ids.front(), "allow-copy-file");
  // The 25 allow- rules fill positions 0 to 24, so the first composite rule follows at 25, ahead
  // of the deny- rules.
  EXPECT_EQ(ids[25], "create-app-specific-dirs");
  EXPECT_EQ(ids.back(), "write-files");
}

TEST(FsRulebook, GrantedCommandsComeFromDefaultWriteAllExistsAndMkdir) {
  // Starts from the default bundle and adds three single rules, which together give the 18
  // distinct commands that the command table test expects as keys for fs.
  std::vector<test::ExpandedRule> rules = expand_bundle(books(), "fs", "default");
  std::set<std::string> commands;
  for (const char* id : {"write-all", "allow-exists", "allow-mkdir"}) {
    rules.push_back({"fs", find_rule(books(), "fs", id)});
  }
  // The set removes repeats, as several of these rules allow the same command. The counts below
  // look at those repeats.
  for (const auto& c : allowed_commands(rules)) commands.insert(c);
  EXPECT_EQ(commands,
            (std::set<std::string>{"copy_file", "create", "exists", "ftruncate", "mkdir",
                                   "read_dir", "read_file", "read_text_file",
                                   "read_text_file_lines", "read_text_file_lines_next", "remove",
                                   "rename", "scope-app-index", "scope-app-recursive", "truncate",
                                   "write", "write_file", "write_text_file"}));
  // Counts the rules that allow a command, not how often it is listed, since each rule adds at
  // most one.
  const auto count = [&](const char* command) {
    return std::count_if(rules.begin(), rules.end(), [&](const test::ExpandedRule& r) {
      const auto& a = r.rule->allowed_commands;
      return std::find(a.begin(), a.end(), command) != a.end();
    });
  };
  // "mkdir" comes from "create-app-specific-dirs", "write-all" and "allow-mkdir", and "exists"
  // from "read-app-specific-dirs-recursive" and "allow-exists". The command table test expects the
  // same 3 and 2 rules under these keys.
  EXPECT_EQ(count("mkdir"), 3);
  EXPECT_EQ(count("exists"), 2);
}

}  // namespace
}  // namespace orvel
