// The resolved command table: what the page in the window "main" may call, and the scopes.
#include <stdexcept>
#include <string>
#include <utility>

#include "context/access/access_data.h"
#include "context/access/access_tables.h"

namespace orvel {

namespace {

// Granted commands by bridge name, in key order. Every key gets one local rule whose only
// glob is the window label "main", without web-view globs or scope, except as listed below.
constexpr std::pair<std::string_view, std::string_view> kGranted[] = {
    {"app", "identifier name orvel_version version"},
    {"clipboard-manager", "clear read_image read_text write_html write_image write_text"},
    {"dialog", "ask confirm message open save"},
    {"event", "emit emit_to listen unlisten"},
    {"fs",
     "copy_file create exists ftruncate mkdir read_dir read_file read_text_file "
     "read_text_file_lines read_text_file_lines_next remove rename scope-app-index "
     "scope-app-recursive truncate write write_file write_text_file"},
    {"http", "fetch fetch_cancel fetch_read_body fetch_send"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"opener", "open_url reveal_item_in_dir"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"resources", "close"},
    {"shell", "open"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "available_monitors current_monitor cursor_position get_all_windows inner_position "
     "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled "
     "is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized "
     "is_resizable is_visible monitor_from_point outer_position outer_size primary_monitor "
     "scale_factor theme title"},
};

// Keys granted by more than one (identical) rule.
constexpr std::pair<std::string_view, std::size_t> kRuleCounts[] = {
    {"plugin:fs|exists", 2},
    {"plugin:fs|mkdir", 3},
};

// Keys whose rule carries a command scope, and the scopes: each allows kFetchUrls as "url" maps.
constexpr std::pair<std::string_view, ScopeId> kScopedKeys[] = {
    {"plugin:http|fetch", 1},
    {"plugin:http|fetch_cancel", 2},
    {"plugin:http|fetch_read_body", 3},
    {"plugin:http|fetch_send", 4},
};
// The repeated value stays: member_entries makes one entry per value, so each fetch scope receives
// four allow entries, in this order.
constexpr std::string_view kFetchUrls[] = {"https://*", "https://*:*", "http://*", "https://*:*"};

// Global scopes: "fs" allows the plain string "**/*"; "opener" allows access_data::kOpenerUrls.
constexpr std::string_view kFsGlobalPattern = "**/*";

// Linear search in which the first matching key wins; a key missing from the table yields
// `fallback`. Value is deduced from both the table and the fallback, so the two types must agree
// exactly: a plain 1 for kRuleCounts would deduce int against std::size_t and not compile, hence
// the typed fallbacks at the calls.
template <class Value, std::size_t N>
Value value_for(const std::pair<std::string_view, Value> (&table)[N], std::string_view key,
                Value fallback) {
  for (const auto& [k, v] : table) {
    if (k == key) return v;
  }
  return fallback;
}

// Builds "plugin:" + plugin + "|" + command, so "fs" and "exists" give "plugin:fs|exists". The
// keys in kRuleCounts and kScopedKeys must be spelled in exactly this form, or the lookups quietly
// return their fallbacks.
std::string command_key(std::string_view plugin, std::string_view command) {
  constexpr std::string_view kPrefix = "plugin:";
  std::string key;
  key.reserve(kPrefix.size() + plugin.size() + 1 + command.size());
  key.append(kPrefix).append(plugin).append("|").append(command);
  return key;
}

// Wraps each URL pattern in a map entry under "url" and leaves the deny list empty. It serves both
// the fetch command scopes and the opener's global scope.
ScopeLists url_scope(std::span<const std::string_view> urls) {
  return {.allow = access_data::member_entries("url", urls), .deny = {}};
}

}  // namespace

Glob compile_label_glob(std::string_view pattern) {
  auto glob = Glob::compile(pattern);
  if (!glob) {
    throw std::runtime_error("called `Result::unwrap()` on an `Err` value: " +
                             glob.error().to_string());
  }
  return std::move(glob).value();
}

CommandTable build_command_table() {
  CommandTable table;
  for (const auto& [plugin, commands] : kGranted) {
    // Passed by name: clang 14 cannot capture a structured binding.
    access_data::for_each_word(commands, [&, plugin = plugin](std::string_view command) {
      std::string key = command_key(plugin, command);
      // A key absent from both tables gets one rule and no scope. For example, "plugin:fs|mkdir"
      // gives count 3 and scope 0, while "plugin:http|fetch" gives count 1 and scope 1.
      const std::size_t count = value_for(kRuleCounts, key, std::size_t{1});
      const ScopeId scope = value_for(kScopedKeys, key, ScopeId{0});
      RuleList rules;
      rules.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        CommandRule& rule = rules.emplace_back();
        rule.window_globs.push_back(compile_label_glob("main"));
        // Zero is the lookup's mark for "no scope", so rule.scope then keeps its default. An id in
        // kScopedKeys must therefore not be 0.
        if (scope != 0) rule.scope = scope;
      }
      // The key is moved only here, after both lookups have read it through a view.
      table.add_allowed(std::move(key), std::move(rules));
    });
  }
  // The rules above hold only a scope id; this stores the lists behind ids 1 to 4. Both passes
  // read kScopedKeys, so a row added there gets its rule reference and its scope together. The
  // four scopes have equal contents but are built and stored separately.
  for (const auto& scoped : kScopedKeys)
    table.set_command_scope(scoped.second, url_scope(kFetchUrls));
  table.set_global_scope(
      "fs", {.allow = {ScopeEntry::string(std::string(kFsGlobalPattern))}, .deny = {}});
  table.set_global_scope("opener", url_scope(access_data::kOpenerUrls));
  table.app_rules_present = false;
  return table;
}

// Both tables are complete before the authority is made, and both are moved into the call. An
// exception from a label glob leaves this function before from_tables runs.
AccessAuthority build_access_authority() {
  Rulebooks rulebooks = build_rulebooks();
  CommandTable table = build_command_table();
  return AccessAuthority::from_tables(std::move(rulebooks), std::move(table));
}

}  // namespace orvel
