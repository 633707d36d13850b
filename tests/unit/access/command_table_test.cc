/*
 * Pins the contents of the table that build_command_table() returns: its keys, the rules under
 * each key, the scopes, and its agreement with the rulebooks. Most tests read one shared table
 * that is built on first use, while the replacement test fills a table of its own. Expected values
 * are literals, so a change to what is granted has to be repeated in several tests. The rulebook
 * test works the other way round and derives keys by expanding the "core" default bundle.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/access/access_tables.h"
#include "tests/unit/access/bundle_expansion.h"

namespace orvel {
namespace {

using Strings = std::vector<std::string>;

const CommandTable& table() {
  static const CommandTable kTable = build_command_table();
  return kTable;
}

// "plugin:P|C" -> {P, C}.
std::pair<std::string, std::string> split_key(const std::string& key) {
  // The 7 is the length of "plugin:", so "plugin:fs|mkdir", with its bar at 9, gives "fs" and
  // "mkdir". The prefix is not checked here, and callers have to pass a key of that form.
  const std::size_t bar = key.find('|');
  return {key.substr(7, bar - 7), key.substr(bar + 1)};
}

// An entry without a "url" member adds nothing to the result, so the caller's comparison with the
// full expected list also fails when a URL is missing.
Strings url_strings(const std::vector<ScopeEntry>& entries) {
  Strings out;
  for (const ScopeEntry& e : entries) {
    EXPECT_TRUE(e.is_map());
    EXPECT_EQ(e.as_map().size(), 1u);
    if (const ScopeEntry* url = e.member("url"); url != nullptr) out.push_back(url->as_string());
  }
  return out;
}

TEST(CommandTable, ShapeOfTheWholeTable) {
  std::size_t rules = 0;
  // Three more rules than keys: "plugin:fs|mkdir" has three rules and "plugin:fs|exists" has two,
  // and each other key has one.
  for (const auto& [key, list] : table().allowed) rules += list.size();
  EXPECT_EQ(table().allowed.size(), 121u);
  EXPECT_EQ(rules, 124u);
  EXPECT_TRUE(table().denied.empty());
  EXPECT_FALSE(table().app_rules_present);
  Strings globals;
  for (const auto& [plugin, lists] : table().global_scopes) globals.push_back(plugin);
  EXPECT_EQ(globals, (Strings{"fs", "opener"}));
  std::vector<ScopeId> ids;
  for (const auto& [id, lists] : table().command_scopes) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<ScopeId>{1, 2, 3, 4}));
  // The map is sorted by key, so its two ends are the smallest and the largest key.
  EXPECT_EQ(table().allowed.begin()->first, "plugin:app|identifier");
  EXPECT_EQ(table().allowed.rbegin()->first, "plugin:window|title");
}

TEST(CommandTable, KeysAndRulesPerPlugin) {
  // Each pair is the number of keys, then the number of rules. The keys add up to 121 and the
  // rules to 124, the totals of the whole-table test.
  const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
      {"app", {4, 4}},       {"clipboard-manager", {6, 6}},
      {"dialog", {5, 5}},    {"event", {4, 4}},
      {"fs", {18, 21}},      {"http", {4, 4}},
      {"image", {5, 5}},     {"menu", {22, 22}},
      {"opener", {2, 2}},    {"path", {8, 8}},
      {"resources", {1, 1}}, {"shell", {1, 1}},
      {"tray", {11, 11}},    {"webview", {4, 4}},
      {"window", {26, 26}}};
  std::map<std::string, std::pair<std::size_t, std::size_t>> counted;
  for (const auto& [key, list] : table().allowed) {
    // Fatal because split_key cuts off seven characters whatever they are, which would count a key
    // without the prefix under a wrong plugin name.
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    auto& c = counted[split_key(key).first];
    c.first += 1;
    c.second += list.size();
  }
  EXPECT_EQ(counted, expected);
}

TEST(CommandTable, EveryRuleIsLocalForTheWindowMain) {
  // The only keys whose rules carry a scope id. A rule under any other key must have no scope at
  // all.
  const std::map<std::string, ScopeId> scoped = {{"plugin:http|fetch", 1},
                                                 {"plugin:http|fetch_cancel", 2},
                                                 {"plugin:http|fetch_read_body", 3},
                                                 {"plugin:http|fetch_send", 4}};
  std::map<ScopeId, int> carried;
  for (const auto& [key, list] : table().allowed) {
    SCOPED_TRACE(key);
    // An empty list would skip the loop below and pass without checking anything.
    ASSERT_FALSE(list.empty());
    for (const CommandRule& rule : list) {
      EXPECT_TRUE(rule.context.is_local());
      ASSERT_EQ(rule.window_globs.size(), 1u);
      EXPECT_EQ(rule.window_globs[0].pattern(), "main");
      EXPECT_TRUE(rule.webview_globs.empty());
      auto it = scoped.find(key);
      EXPECT_EQ(rule.scope, it == scoped.end() ? std::nullopt : std::optional(it->second));
      if (rule.scope) {
        ++carried[*rule.scope];
        EXPECT_EQ(table().command_scopes.count(*rule.scope), 1u);
      }
    }
  }
  // Each scope id belongs to exactly one rule, so no two commands share a scope even though the
  // four scopes hold equal lists.
  EXPECT_EQ(carried, (std::map<ScopeId, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

struct LookupCase {
  const char* key;
  std::size_t rules;  // 0: no key
};

TEST(CommandTable, LookupsAreExact) {
  // Many rows are near misses: another letter case, the "core:" prefix that table keys leave out,
  // a plugin without a command. The "scope-app-..." rows are present because two file-system rules
  // list those names among their allowed commands.
  const LookupCase cases[] = {
      {"plugin:window|title", 1},
      {"plugin:window|set_title", 0},
      {"plugin:core:window|title", 0},
      {"plugin:window|Title", 0},
      {"plugin:window|close", 0},
      {"plugin:fs|mkdir", 3},
      {"plugin:fs|exists", 2},
      {"plugin:fs|read_file", 1},
      {"plugin:fs|stat", 0},
      {"plugin:fs|open", 0},
      {"plugin:fs", 0},
      {"plugin:shell|open", 1},
      {"plugin:shell|execute", 0},
      {"plugin:opener|open_path", 0},
      {"plugin:http|fetch_send", 1},
      {"plugin:tray|new", 1},
      {"plugin:fs|scope-app-index", 1},
      {"plugin:fs|scope-app-recursive", 1},
      {"plugin:webview|internal_toggle_devtools", 1},
      {"plugin:__ORVEL_CHANNEL__|fetch", 0},
      {"get_version", 0},
      {"download_file", 0},
      {"window|title", 0},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.key);
    auto it = table().allowed.find(c.key);
    // A missing key counts as 0. An empty list would count as 0 too, but
    // EveryRuleIsLocalForTheWindowMain rejects those.
    EXPECT_EQ(it == table().allowed.end() ? 0 : it->second.size(), c.rules);
  }
}

TEST(CommandTable, LabelGlobMatchesOnlyMain) {
  const Glob& glob = table().allowed.at("plugin:window|title")[0].window_globs[0];
  const std::pair<const char*, bool> cases[] = {{"main", true}, {"main2", false}, {"Main", false},
                                                {"", false},    {"mai", false},   {" main", false}};
  for (const auto& [label, matches] : cases) EXPECT_EQ(glob.matches(label), matches) << label;
}

TEST(CommandTable, FetchScopesAllowFourUrlMapsAndDenyNothing) {
  const Strings expected = {"https://*", "https://*:*", "http://*", "https://*:*"};
  for (const auto& [id, lists] : table().command_scopes) {
    SCOPED_TRACE(id);
    EXPECT_EQ(url_strings(lists.allow), expected);
    EXPECT_TRUE(lists.deny.empty());
  }
  EXPECT_EQ(table().allowed.at("plugin:http|fetch_send")[0].scope, ScopeId{4});
}

TEST(CommandTable, GlobalScopes) {
  const ScopeLists& fs = table().global_scopes.find("fs")->second;
  ASSERT_EQ(fs.allow.size(), 1u);
  ASSERT_TRUE(fs.allow[0].is_string());
  EXPECT_EQ(fs.allow[0].as_string(), "**/*");
  EXPECT_TRUE(fs.deny.empty());
  const ScopeLists& opener = table().global_scopes.find("opener")->second;
  EXPECT_EQ(url_strings(opener.allow), (Strings{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(opener.deny.empty());
  // The map is keyed by plugin name, so neither the rulebook-style "core:fs" nor the application's
  // own scope key may show up here.
  for (const char* none : {"http", "shell", "__app-acl__", "core:fs"}) {
    EXPECT_EQ(table().global_scopes.count(std::string_view(none)), 0u) << none;
  }
  EXPECT_EQ(kAppAclScopeKey, "__app-acl__");
}

// The commands every rulebook names, and the ones the table leaves out.
TEST(CommandTable, AgreesWithTheRulebooks) {
  const Rulebooks books = build_rulebooks();
  // Table keys drop the "core:" prefix that some rulebook keys have. "fs" is a rulebook key and
  // stays as it is, while "window" is not one and becomes "core:window".
  const auto book_of = [&](const std::string& plugin) {
    return books.count(plugin) ? plugin : "core:" + plugin;
  };
  // Every allowed command is allowed by some rule of its plugin's rulebook.
  std::set<std::string> shell_part_keys;
  for (const auto& [key, list] : table().allowed) {
    SCOPED_TRACE(key);
    const auto [plugin, command] = split_key(key);
    const std::string book_key = book_of(plugin);
    ASSERT_EQ(books.count(book_key), 1u);
    bool allowed = false;
    for (const auto& [id, rule] : books.at(book_key).rules) {
      for (const auto& c : rule.allowed_commands) allowed = allowed || c == command;
    }
    EXPECT_TRUE(allowed);
    if (book_key.starts_with("core:")) shell_part_keys.insert(key);
  }
  // For the shell's parts: exactly what the "core" default bundle reaches.
  std::set<std::string> reached;
  for (const auto& r : test::expand_bundle(books, "core", "default")) {
    for (const auto& c : r.rule->allowed_commands) {
      // substr(5) removes "core:", so the command "title" from "core:window" becomes
      // "plugin:window|title".
      reached.insert("plugin:" + r.book.substr(5) + "|" + c);
    }
  }
  EXPECT_EQ(reached.size(), 85u);
  // Set equality works in both directions: a granted key that the bundle does not reach fails, and
  // so does a reached command that is not granted.
  EXPECT_EQ(shell_part_keys, reached);

  // Every catalogued command is either granted or among the listed refusals.
  const std::map<std::string, std::string> refused = {
      {"app",
       "app_hide app_show default_window_icon fetch_data_store_identifiers remove_data_store "
       "set_app_theme set_dock_visibility"},
      {"webview",
       "clear_all_browsing_data create_webview create_webview_window print reparent "
       "set_webview_auto_resize set_webview_background_color set_webview_focus "
       "set_webview_position set_webview_size set_webview_zoom webview_close webview_hide "
       "webview_show"},
      {"window",
       "center close create destroy hide maximize minimize request_user_attention "
       "set_always_on_bottom set_always_on_top set_background_color set_badge_count "
       "set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon "
       "set_cursor_position set_cursor_visible set_decorations set_effects set_enabled set_focus "
       "set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable "
       "set_min_size set_minimizable set_overlay_icon set_position set_progress_bar "
       "set_resizable set_shadow set_size set_size_constraints set_skip_taskbar set_theme "
       "set_title set_title_bar_style set_visible_on_all_workspaces show start_dragging "
       "start_resize_dragging toggle_maximize unmaximize unminimize"},
      {"fs", "fstat lstat open read seek size stat unwatch watch"},
      {"opener", "open_path"},
      {"shell", "execute kill spawn stdin_write"}};
  std::size_t refused_count = 0;
  for (const auto& [plugin, names] : refused) {
    std::string_view rest = names;
    // Takes one space-separated name per round. For the last name find gives npos, so substr takes
    // the whole rest and the empty view ends the loop.
    while (!rest.empty()) {
      const auto space = rest.find(' ');
      const std::string key = "plugin:" + plugin + "|" + std::string(rest.substr(0, space));
      EXPECT_EQ(table().allowed.count(key), 0u) << key;
      ++refused_count;
      rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    }
  }
  // Guards the word lists above against a lost or doubled space or a dropped name. The terms are
  // app, webview, window, fs, opener and shell.
  EXPECT_EQ(refused_count, 7u + 14u + 48u + 9u + 1u + 4u);
  for (const auto& [book_key, book] : books) {
    if (book_key == "core") continue;
    const std::string plugin = book_key.starts_with("core:") ? book_key.substr(5) : book_key;
    for (const auto& [id, rule] : book.rules) {
      // Both lists are walked, so a command that only a deny rule names has to be accounted for as
      // well.
      for (const auto* list : {&rule.allowed_commands, &rule.denied_commands}) {
        for (const auto& command : *list) {
          const std::string key = "plugin:" + plugin + "|" + command;
          const bool granted = table().allowed.count(key) == 1;
          const auto& names = refused.count(plugin) ? refused.at(plugin) : std::string();
          // The added spaces force whole-word matches. Without them the granted window command
          // "title" would be found inside "set_title".
          const bool listed = (" " + names + " ").find(" " + command + " ") != std::string::npos;
          // For two bools this is an exclusive or: a command that is both granted and refused
          // fails, and so does one that is neither.
          EXPECT_NE(granted, listed) << key;
        }
      }
    }
  }
}

// The second call with the same key replaces the whole value and does not merge: two rules become
// one, and filled scope lists become empty ones.
TEST(CommandTable, AddAndSetReplaceEarlierValues) {
  CommandTable t;
  t.add_allowed("plugin:x|y", RuleList(2));
  t.add_allowed("plugin:x|y", RuleList(1));
  t.set_command_scope(7, {{ScopeEntry::string("a")}, {}});
  t.set_command_scope(7, {});
  t.set_global_scope("x", {{}, {ScopeEntry::null()}});
  t.set_global_scope("x", {});
  EXPECT_EQ(t.allowed.at("plugin:x|y").size(), 1u);
  EXPECT_EQ(t.command_scopes.at(7), ScopeLists{});
  EXPECT_EQ(t.global_scopes.find("x")->second, ScopeLists{});
}

TEST(CommandTable, AGlobThatDoesNotCompileIsFatalForTheBuild) {
  const auto error = Glob::compile("[a");
  ASSERT_FALSE(error.has_value());
  try {
    compile_label_glob("[a");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The full message is pinned, a fixed prefix followed by the text of the error that
    // Glob::compile gives for the same pattern.
    EXPECT_EQ(std::string(e.what()),
              "called `Result::unwrap()` on an `Err` value: " + error.error().to_string());
  }
  EXPECT_TRUE(compile_label_glob("main").matches("main"));
}

}  // namespace
}  // namespace orvel
