// The sixteen rulebooks. Apart from the file system's scope rules and bundles and the opener's
// "allow-default-urls", every rule belongs to the regular allow/deny family: for a command C,
// "allow-" + C (with "_" written "-") allows exactly C, and "deny-" + the same denies exactly C.
#include <string>
#include <utility>

#include "context/access/access_data.h"
#include "context/access/access_tables.h"

namespace orvel {

namespace {

using access_data::for_each_word;

// One row of kBooks, the input from which build_book makes a whole rulebook. The commands are
// written with "_" as the bridge spells them, while `defaults` names rules or bundles by
// identifier, with "-". A row that leaves out `add_rest` gets the null default, meaning the book
// has nothing beyond its family.
struct BookSource {
  std::string_view key;
  std::string_view commands;  // the commands of the regular family, in rule order
  std::string_view defaults;  // the default bundle's members, in order
  void (*add_rest)(PluginRulebook& book) = nullptr;  // rules and bundles outside the family
};

// Adds a rule that names no commands and carries only a scope, one "url" entry for each of the
// four opener patterns. The opener's default bundle refers to it by this identifier, so the two
// spellings must stay the same.
void add_default_urls(PluginRulebook& book) {
  AccessRule rule{.identifier = "allow-default-urls"};
  rule.scope_allow = access_data::member_entries("url", access_data::kOpenerUrls);
  book.add_rule(std::move(rule));
}

// In rulebook key order.
constexpr BookSource kBooks[] = {
    {"clipboard-manager", "clear read_image read_text write_html write_image write_text", ""},
    {"core", "",
     "core:path:default core:event:default core:window:default core:webview:default "
     "core:app:default core:image:default core:resources:default core:menu:default "
     "core:tray:default"},
    {"core:app",
     "app_hide app_show default_window_icon fetch_data_store_identifiers identifier name "
     "orvel_version remove_data_store set_app_theme set_dock_visibility version",
     "allow-version allow-name allow-orvel-version allow-identifier"},
    {"core:event", "emit emit_to listen unlisten",
     "allow-listen allow-unlisten allow-emit allow-emit-to"},
    {"core:image", "from_bytes from_path new rgba size",
     "allow-new allow-from-bytes allow-from-path allow-rgba allow-size"},
    {"core:menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text",
     "allow-new allow-append allow-prepend allow-insert allow-remove allow-remove-at allow-items "
     "allow-get allow-popup allow-create-default allow-set-as-app-menu allow-set-as-window-menu "
     "allow-text allow-set-text allow-is-enabled allow-set-enabled allow-set-accelerator "
     "allow-set-as-windows-menu-for-nsapp allow-set-as-help-menu-for-nsapp allow-is-checked "
     "allow-set-checked allow-set-icon"},
    {"core:path", "basename dirname extname is_absolute join normalize resolve resolve_directory",
     "allow-resolve-directory allow-resolve allow-normalize allow-join allow-dirname "
     "allow-extname allow-basename allow-is-absolute"},
    {"core:resources", "close", "allow-close"},
    {"core:tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible",
     "allow-new allow-get-by-id allow-remove-by-id allow-set-icon allow-set-menu "
     "allow-set-tooltip allow-set-title allow-set-visible allow-set-temp-dir-path "
     "allow-set-icon-as-template allow-set-show-menu-on-left-click"},
    {"core:webview",
     "clear_all_browsing_data create_webview create_webview_window get_all_webviews "
     "internal_toggle_devtools print reparent set_webview_auto_resize "
     "set_webview_background_color set_webview_focus set_webview_position set_webview_size "
     "set_webview_zoom webview_close webview_hide webview_position webview_show webview_size",
     "allow-get-all-webviews allow-webview-position allow-webview-size "
     "allow-internal-toggle-devtools"},
    {"core:window",
     "available_monitors center close create current_monitor cursor_position destroy "
     "get_all_windows hide inner_position inner_size internal_toggle_maximize is_always_on_top "
     "is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
     "is_minimizable is_minimized is_resizable is_visible maximize minimize monitor_from_point "
     "outer_position outer_size primary_monitor request_user_attention scale_factor "
     "set_always_on_bottom set_always_on_top set_background_color set_badge_count "
     "set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon "
     "set_cursor_position set_cursor_visible set_decorations set_effects set_enabled set_focus "
     "set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable "
     "set_min_size set_minimizable set_overlay_icon set_position set_progress_bar "
     "set_resizable set_shadow set_size set_size_constraints set_skip_taskbar set_theme "
     "set_title set_title_bar_style set_visible_on_all_workspaces show start_dragging "
     "start_resize_dragging theme title toggle_maximize unmaximize unminimize",
     "allow-get-all-windows allow-scale-factor allow-inner-position allow-outer-position "
     "allow-inner-size allow-outer-size allow-is-fullscreen allow-is-minimized "
     "allow-is-maximized allow-is-focused allow-is-decorated allow-is-resizable "
     "allow-is-maximizable allow-is-minimizable allow-is-closable allow-is-visible "
     "allow-is-enabled allow-title allow-current-monitor allow-primary-monitor "
     "allow-monitor-from-point allow-available-monitors allow-cursor-position allow-theme "
     "allow-is-always-on-top allow-internal-toggle-maximize"},
    {"dialog", "ask confirm message open save",
     "allow-ask allow-confirm allow-message allow-save allow-open"},
    {"fs",
     "copy_file create exists fstat ftruncate lstat mkdir open read read_dir read_file "
     "read_text_file read_text_file_lines read_text_file_lines_next remove rename seek size stat "
     "truncate unwatch watch write write_file write_text_file",
     "create-app-specific-dirs read-app-specific-dirs-recursive deny-default",
     &access_data::add_fs_rest},
    {"http", "fetch fetch_cancel fetch_read_body fetch_send",
     "allow-fetch allow-fetch-cancel allow-fetch-read-body allow-fetch-send"},
    {"opener", "open_path open_url reveal_item_in_dir",
     "allow-open-url allow-reveal-item-in-dir allow-default-urls", &add_default_urls},
    {"shell", "execute kill open spawn stdin_write", "allow-open"},
};

// The family's identifier text for a command: "_" written "-".
std::string family_name(std::string_view prefix, std::string_view command) {
  std::string name;
  name.reserve(prefix.size() + command.size());
  name.append(prefix).append(command);
  // Starts after the prefix, so only the command part is rewritten: "allow-" and "read_text_file"
  // give "allow-read-text-file". The default bundles and the file system's wider allow rules refer
  // to family rules in this dashed form, whereas the command stored in the rule keeps its
  // underscores.
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] == '_') name[i] = '-';
  }
  return name;
}

// Turns one table row into a rulebook in a fixed order: default bundle, allow rules, deny rules,
// then whatever add_rest contributes. For "dialog", with five commands, that makes ten rules and a
// default bundle of five members. Member names are stored as text and not checked against the
// rules here, so a misspelled one passes through this function unnoticed.
PluginRulebook build_book(const BookSource& source) {
  PluginRulebook book;
  // The default bundle is set even when the row lists no defaults: "clipboard-manager" gets one
  // with an empty member list. The members of "core" are the default bundles of other books, such
  // as "core:path:default", and stay plain names at this point.
  book.default_bundle =
      RuleBundle{.identifier = "default", .members = access_data::words(source.defaults)};
  for_each_word(source.commands, [&](std::string_view command) {
    book.add_rule(
        {.identifier = family_name("allow-", command), .allowed_commands = {std::string(command)}});
  });
  // A second pass over the same commands, so that all allow rules come before the first deny rule;
  // merging the two loops would interleave them and change the rule order. With an empty command
  // list, as for "core", neither pass adds anything.
  for_each_word(source.commands, [&](std::string_view command) {
    book.add_rule(
        {.identifier = family_name("deny-", command), .denied_commands = {std::string(command)}});
  });
  // Must come after the family rules: add_fs_rest looks up "allow-read-text-file-lines" and
  // "allow-write-file" in the book and appends commands to them, so both have to exist by now.
  // Only "fs" and "opener" set this pointer.
  if (source.add_rest != nullptr) source.add_rest(book);
  return book;
}

}  // namespace

namespace access_data {

// Copies each word, so the result does not depend on the lifetime of `text`. Repeated, leading or
// trailing spaces produce no empty words, and an empty text gives an empty vector.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for_each_word(text, [&](std::string_view word) { out.emplace_back(word); });
  return out;
}

// Keeps the order and any duplicates of `values`, and copies both the member name and the value
// into each entry. With "url" and kOpenerUrls it returns four entries, the first mapping "url" to
// "mailto:*". An empty span gives an empty vector.
std::vector<ScopeEntry> member_entries(std::string_view member,
                                       std::span<const std::string_view> values) {
  std::vector<ScopeEntry> out;
  out.reserve(values.size());
  for (std::string_view value : values) {
    out.push_back(ScopeEntry::map_of(std::string(member), ScopeEntry::string(std::string(value))));
  }
  return out;
}

}  // namespace access_data

// Builds each row of kBooks into a book and adds it under the row's key, in table order. The key
// goes to add_rulebook separately, since build_book does not put it into the book; a new plugin or
// shell part therefore needs only a new row, plus an add_rest function if it has rules or bundles
// outside the family.
Rulebooks build_rulebooks() {
  Rulebooks books;
  for (const BookSource& source : kBooks)
    add_rulebook(books, std::string(source.key), build_book(source));
  return books;
}

}  // namespace orvel
