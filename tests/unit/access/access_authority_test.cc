/*
 * Exercises the access authority: which rules a command key, window label, web-view label and
 * caller origin select, and how the scopes behind those rules are decoded and cached. Lookups run
 * in two steps, since match_rules yields pointers into the authority's table and command_scope
 * takes them to find the scope ids; global_scope starts from a plugin name instead. Tests that
 * count cache slots build their own authority, because each successful first decode adds a slot
 * that would otherwise show in later counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "shell/access/remote_context.h"

namespace orvel {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

// Built once and shared by tests that only match rules; it is const, but scope lookups would still
// fill its caches, so those use an authority of their own.
const AccessAuthority& authority() {
  static const AccessAuthority kAuthority = build_access_authority();
  return kAuthority;
}

// Entry kinds as the plugins would define them.
Expected<std::string, std::string> read_url(const Json& entry) {
  if (entry.is_object() && entry.contains("url") && entry["url"].is_string()) {
    return entry["url"].get<std::string>();
  }
  // dump() writes the entry as JSON, so a plain string appears in the error with its quotes.
  return unexpected(std::string("not a url entry: ") + entry.dump());
}
Expected<std::string, std::string> read_path(const Json& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  if (entry.is_object() && entry.contains("path")) return entry["path"].get<std::string>();
  return unexpected(std::string("not a path entry: ") + entry.dump());
}
// Decodes like read_url but fails on one exact value, so a list that is otherwise readable
// contains a single entry that stops the decoding.
Expected<std::string, std::string> refuse_plain_http(const Json& entry) {
  auto url = read_url(entry);
  if (url && *url == "http://*") return unexpected(std::string("plain http refused"));
  return url;
}

// One static object per kind, because the caches tell kinds apart by object and not by decoded
// type: url_kind and path_kind both yield strings, yet take separate slots. A kind built anew for
// each call would not find the earlier result.
const ScopeKind<std::string>& url_kind() {
  static const ScopeKind<std::string> kind(&read_url);
  return kind;
}
const ScopeKind<std::string>& path_kind() {
  static const ScopeKind<std::string> kind(&read_path);
  return kind;
}

// One lookup and the number of rules it must yield.
struct MatchCase {
  const char* name;
  const char* key;
  const char* window;
  const char* webview;
  CallerOrigin origin;
  std::size_t rules;  // 0: refused
};

TEST(AccessAuthority, MatchRules) {
  const CallerOrigin local = CallerOrigin::local();
  const CallerOrigin remote = CallerOrigin::remote("https://elsewhere.example/tool/index.html");
  // The rows for "main2" and "Main" show that a window label must match as a whole and in the same
  // case, while the rows with "other" and "" show that these rules accept different web-view
  // labels.
  const MatchCase cases[] = {
      {"granted key", "plugin:fs|read_file", "main", "main", local, 1},
      {"any web-view label", "plugin:fs|read_file", "main", "other", local, 1},
      {"three rules", "plugin:fs|mkdir", "main", "main", local, 3},
      {"two rules", "plugin:fs|exists", "main", "", local, 2},
      {"unknown key", "plugin:fs|open", "main", "main", local, 0},
      {"bare plugin", "plugin:fs", "main", "main", local, 0},
      {"remote", "plugin:fs|read_file", "main", "main", remote, 0},
      {"other window", "plugin:fs|read_file", "main2", "main", local, 0},
      {"capital window", "plugin:fs|read_file", "Main", "main", local, 0},
      {"tray", "plugin:tray|new", "main", "main", local, 1},
      {"devtools", "plugin:webview|internal_toggle_devtools", "main", "main", local, 1},
      {"channel fetch", "plugin:__ORVEL_CHANNEL__|fetch", "main", "main", local, 0},
      {"own command", "get_version", "main", "main", local, 0},
      {"core prefix", "plugin:core:window|title", "main", "main", local, 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto matched = authority().match_rules(c.key, c.window, c.webview, c.origin);
    // A refusal is an empty optional, not an empty list, so has_value() must agree with a nonzero
    // count.
    ASSERT_EQ(matched.has_value(), c.rules != 0);
    if (!matched) continue;
    // Only granted keys get here, so find() has an entry to dereference.
    const RuleList& stored = authority().table().allowed.find(c.key)->second;
    ASSERT_EQ(matched->size(), c.rules);
    // Compares addresses: the result must point at the stored rules themselves, in stored order,
    // not at copies.
    for (std::size_t i = 0; i < c.rules; ++i) EXPECT_EQ((*matched)[i], &stored[i]);
  }
  EXPECT_FALSE(authority().app_rules_present());
}

TEST(AccessAuthority, HttpRulesCarryTheirScopeId) {
  const auto matched =
      authority().match_rules("plugin:http|fetch_send", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(matched.has_value());
  ASSERT_EQ(matched->size(), 1u);
  // Id 4 is the last of the four slots, which FirstUndecodableEntryGivesItsText reads at index 3.
  EXPECT_EQ((*matched)[0]->scope, ScopeId{4});
}

// A hand-made table: denial, remote rules and web-view globs.
AccessAuthority small_authority() {
  CommandTable t;
  CommandRule local_main;
  local_main.window_globs.push_back(compile_label_glob("main"));
  CommandRule remote_docs;
  // The pattern text is kept for display and comparison, while the function given beside it does
  // the matching, here by a plain prefix test.
  remote_docs.context = RuleContext::remote_url("https://docs.example/*", [](std::string_view u) {
    return u.starts_with("https://docs.example/");
  });
  remote_docs.webview_globs.push_back(compile_label_glob("view-*"));
  CommandRule denied_local;  // no globs: denial ignores them
  // Both rules sit under one key, so the caller's origin decides which of them can match; no case
  // below gets both.
  t.add_allowed("plugin:p|a", {local_main, remote_docs});
  // Allowed and denied for the same local caller, to show that denial wins.
  t.add_allowed("plugin:p|b", {local_main});
  t.add_denied("plugin:p|b", {denied_local});
  t.add_allowed("plugin:p|c", {remote_docs});
  return AccessAuthority::from_tables({}, std::move(t));
}

TEST(AccessAuthority, DeniedRemoteAndWebviewRules) {
  const AccessAuthority a = small_authority();
  const CallerOrigin local = CallerOrigin::local();
  const CallerOrigin docs = CallerOrigin::remote("https://docs.example/page");
  const CallerOrigin other = CallerOrigin::remote("https://other.example/page");
  // The origin is a pointer to one of the locals above, which outlive the table.
  struct Case {
    const char* key;
    const char* window;
    const char* webview;
    const CallerOrigin* origin;
    std::size_t rules;
  };
  // In the second row the window "other" is no obstacle: the remote rule has only a web-view glob,
  // and "view-1" fits "view-*". In the fifth row "view-1" fits as well, but the caller is local,
  // so only the local rule counts.
  const Case cases[] = {
      {"plugin:p|a", "main", "x", &local, 1},       {"plugin:p|a", "other", "view-1", &docs, 1},
      {"plugin:p|a", "main", "x", &docs, 0},  // remote rule needs the web-view glob
      {"plugin:p|a", "other", "view-1", &other, 0}, {"plugin:p|a", "main", "view-1", &local, 1},
      {"plugin:p|b", "main", "x", &local, 0},  // denied for local callers
      {"plugin:p|c", "main", "view-2", &docs, 1},   {"plugin:p|c", "main", "view-2", &local, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.window + " " + c.webview + " " + c.origin->url);
    const auto matched = a.match_rules(c.key, c.window, c.webview, *c.origin);
    // A refusal counts as 0 here, so the table needs no separate flag.
    EXPECT_EQ(matched ? matched->size() : 0u, c.rules);
  }
  EXPECT_EQ(a.table().allowed.at("plugin:p|c")[0].context.remote->text, "https://docs.example/*");
}

TEST(AccessAuthority, RemoteRulesMatchTheirUrlPattern) {
  auto context = remote_rule_context("https://docs.example/tool/*");
  // Must hold before the value is moved out into the rule below.
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->remote->text, "https://docs.example/tool/*");
  CommandTable t;
  CommandRule rule;
  rule.context = std::move(context).value();
  rule.window_globs.push_back(compile_label_glob("main"));
  t.add_allowed("plugin:p|a", {rule});
  const AccessAuthority a = AccessAuthority::from_tables({}, std::move(t));
  // Each refused row breaks one condition: the path lies outside /tool/, the scheme is http, the
  // text is no URL, or the caller is local, which a remote rule does not serve.
  const std::pair<CallerOrigin, bool> cases[] = {
      {CallerOrigin::remote("https://docs.example/tool/index.html"), true},
      {CallerOrigin::remote("https://docs.example/other"), false},
      {CallerOrigin::remote("http://docs.example/tool/index.html"), false},
      {CallerOrigin::remote("not a url"), false},
      {CallerOrigin::local(), false},
  };
  for (const auto& [origin, granted] : cases) {
    SCOPED_TRACE(origin.url);
    EXPECT_EQ(a.match_rules("plugin:p|a", "main", "main", origin).has_value(), granted);
  }
  // A malformed pattern is reported when the context is made, before a rule can carry it.
  EXPECT_FALSE(remote_rule_context("https://(").has_value());
}

TEST(AccessAuthority, CachesStartWithOneEmptyStorePerCommandScope) {
  const AccessAuthority a = build_access_authority();
  // Each pair is a scope id and the number of kinds decoded for it; the ids are present from the
  // start, with nothing decoded yet.
  EXPECT_EQ(a.scope_cache_slots(),
            (std::vector<std::pair<ScopeId, std::size_t>>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(a.global_cache_slots(), 0u);
  EXPECT_EQ(a.rulebooks().size(), 16u);
  // The rulebooks decide nothing: an authority without them answers the same.
  const AccessAuthority bare = AccessAuthority::from_tables({}, build_command_table());
  for (const char* key : {"plugin:fs|mkdir", "plugin:fs|open", "plugin:window|title"}) {
    const auto x = a.match_rules(key, "main", "main", CallerOrigin::local());
    const auto y = bare.match_rules(key, "main", "main", CallerOrigin::local());
    // Compares only the number of rules, since the two authorities hold separate tables and their
    // pointers differ.
    EXPECT_EQ(x ? x->size() : 0u, y ? y->size() : 0u) << key;
  }
}

TEST(AccessAuthority, CommandScopeDecodesOncePerIdAndKind) {
  const AccessAuthority a = build_access_authority();
  const auto fetch = a.match_rules("plugin:http|fetch", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(fetch.has_value());
  const auto first = a.command_scope(*fetch, url_kind());
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0]->allow, (Strings{"https://*", "https://*:*", "http://*", "https://*:*"}));
  EXPECT_TRUE((*first)[0]->deny.empty());
  const auto second = a.command_scope(*fetch, url_kind());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ((*second)[0].get(), (*first)[0].get());  // shared, not decoded again
  // A second kind gets a slot of its own under the same id.
  static const ScopeKind<Json> json_kind(
      [](const Json& e) -> Expected<Json, std::string> { return e; });
  const auto as_json = a.command_scope(*fetch, json_kind);
  ASSERT_TRUE(as_json.has_value());
  // This kind returns the entry unchanged, so the undecoded object shows through.
  EXPECT_EQ((*as_json)[0]->allow[0], (Json{{"url", "https://*"}}));
  // Id 1 has two slots, one for url_kind and one for json_kind; the repeated url_kind lookup added
  // none.
  EXPECT_EQ(a.scope_cache_slots(),
            (std::vector<std::pair<ScopeId, std::size_t>>{{1, 2}, {2, 0}, {3, 0}, {4, 0}}));
  // Rules without a scope id, and no rules at all, give no command scope.
  const auto mkdir = a.match_rules("plugin:fs|mkdir", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(mkdir.has_value());
  const auto none = a.command_scope(*mkdir, path_kind());
  ASSERT_TRUE(none.has_value());
  // Having no scope is a success with an empty list, not an error.
  EXPECT_TRUE(none->empty());
  const auto empty = a.command_scope(MatchedRules{}, path_kind());
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(AccessAuthority, FirstUndecodableEntryGivesItsText) {
  const AccessAuthority a = build_access_authority();
  static const ScopeKind<std::string> strict(&refuse_plain_http);
  const auto send = a.match_rules("plugin:http|fetch_send", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(send.has_value());
  const auto scope = a.command_scope(*send, strict);
  ASSERT_FALSE(scope.has_value());
  EXPECT_EQ(scope.error(), "plain http refused");
  const auto global = a.global_scope("fs", url_kind());  // "**/*" is a plain string
  ASSERT_FALSE(global.has_value());
  EXPECT_EQ(global.error(), R"(not a url entry: "**/*")");
  // Failures are not cached.
  EXPECT_EQ(a.scope_cache_slots()[3], (std::pair<ScopeId, std::size_t>{4, 0}));
  EXPECT_EQ(a.global_cache_slots(), 0u);
}

TEST(AccessAuthority, GlobalScopeIsCachedPerKind) {
  const AccessAuthority a = build_access_authority();
  const auto fs = a.global_scope("fs", path_kind());
  ASSERT_TRUE(fs.has_value());
  EXPECT_EQ((*fs)->allow, Strings{"**/*"});
  EXPECT_TRUE((*fs)->deny.empty());
  // The same pointer means the second call was served from the cache.
  EXPECT_EQ(a.global_scope("fs", path_kind()).value().get(), fs->get());
  EXPECT_EQ(a.global_cache_slots(), 1u);
  const auto opener = a.global_scope("opener", url_kind());
  ASSERT_TRUE(opener.has_value());
  EXPECT_EQ((*opener)->allow, (Strings{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_EQ(a.global_cache_slots(), 2u);
  // One slot per kind, not per plugin name: each kind belongs to one plugin.
  EXPECT_EQ(a.global_scope("http", url_kind()).value().get(), opener->get());
}

TEST(AccessAuthority, PluginsWithoutGlobalScopeGetEmptyLists) {
  for (const char* plugin : {"http", "shell", "__app-acl__"}) {
    SCOPED_TRACE(plugin);
    // Built anew in each round because the static kind below is shared by all three: with a single
    // authority, the second and third plugin would just get the first one's cached result.
    const AccessAuthority a = build_access_authority();
    static const ScopeKind<std::string> kind(&read_url);
    const auto scope = a.global_scope(plugin, kind);
    ASSERT_TRUE(scope.has_value());
    EXPECT_TRUE((*scope)->allow.empty());
    EXPECT_TRUE((*scope)->deny.empty());
  }
}

TEST(AccessAuthority, ConcurrentLookupsShareOneDecodedScope) {
  const AccessAuthority a = build_access_authority();
  const auto fetch = a.match_rules("plugin:http|fetch", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(fetch.has_value());
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      // Each thread writes only its own element and keeps the address from its last lookup, so the
      // vector needs no lock; it is read after the joins.
      for (int n = 0; n < 200; ++n) seen[i] = a.command_scope(*fetch, url_kind()).value()[0].get();
    });
  }
  for (auto& t : threads) t.join();
  for (const void* p : seen) EXPECT_EQ(p, seen[0]);
  // Index 0 is id 1, the scope of this command: eight threads racing on the first decode must
  // still leave one slot.
  EXPECT_EQ(a.scope_cache_slots()[0].second, 1u);
}

TEST(AccessAuthority, MatchedRulesSurviveMovingTheAuthority) {
  AccessAuthority a = build_access_authority();
  const auto matched = a.match_rules("plugin:fs|mkdir", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(matched.has_value());
  const AccessAuthority moved = std::move(a);
  // The matched pointers were taken before the move, so the rules must keep their addresses when
  // the table changes owner.
  EXPECT_EQ((*matched)[0], &moved.table().allowed.at("plugin:fs|mkdir")[0]);
  // The moved-to authority must also have a working lock of its own.
  const auto lock = moved.lock();
  EXPECT_TRUE(lock.owns_lock());
}

TEST(AccessAuthorityDeathTest, MissingCommandScopeIsFatal) {
  CommandTable t;
  CommandRule rule;
  rule.window_globs.push_back(compile_label_glob("main"));
  // Names a scope the table does not hold, as only id 1 is set below. Matching does not look at
  // scopes and still succeeds; the gap shows when command_scope looks up id 9.
  rule.scope = 9;
  t.add_allowed("plugin:p|x", {rule});
  t.set_command_scope(1, {});
  const AccessAuthority a = AccessAuthority::from_tables({}, std::move(t));
  const auto matched = a.match_rules("plugin:p|x", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(matched.has_value());
  // The call runs in a child process, which must exit with code 101 and print the message on
  // stderr.
  EXPECT_EXIT((void)a.command_scope(*matched, url_kind()), ::testing::ExitedWithCode(101),
              "missing command scope for key 9");
}

}  // namespace
}  // namespace orvel
