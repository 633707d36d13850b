/*
 * Covers what can be checked without running an event loop: the plugin list and command handler of
 * ShellBuilder, the default menu, the address a window loads and the defaults of its settings.
 * Each test builds its own values and reads them back directly. The plugin tests go through a
 * helper that reduces the list to names, so they compare order as well as content.
 */
#include "shell/app/builder.h"

#include <gtest/gtest.h>

#include "shell/app/default_menu.h"
#include "shell/commands/shell_parts.h"
#include "shell/core/settings.h"
#include "shell/plugins/plugins.h"

namespace orvel {
namespace {

std::vector<std::string> names(const ShellBuilder& b) {
  std::vector<std::string> out;
  for (const auto& p : b.plugins()) out.push_back(p->name);
  return out;
}

TEST(ShellBuilder, AddingAPresentNameRemovesItThenAppends) {
  auto b = ShellBuilder::create();
  ASSERT_TRUE(b);
  b->add_plugin(make_plugin("a")).add_plugin(make_plugin("b")).add_plugin(make_plugin("c"));
  auto replacement = make_plugin("a");
  // The address is taken before the move empties replacement. Comparing it with the last plugin
  // shows that the new object took the place, not the old one shifted to the back.
  Plugin* raw = replacement.get();
  b->add_plugin(std::move(replacement));
  EXPECT_EQ(names(*b), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(b->plugins().back().get(), raw);
}

TEST(ShellBuilder, ProgramPluginsUnderTheirNames) {
  auto b = ShellBuilder::create();
  b->add_plugin(create_clipboard_plugin())
      .add_plugin(create_shell_plugin())
      .add_plugin(create_fs_plugin())
      .add_plugin(create_http_plugin())
      .add_plugin(create_dialog_plugin())
      .add_plugin(create_opener_plugin(true));
  // These names matter beyond this list: run_test.cc calls a plugin command as
  // plugin:fs|read_file, with the plugin name as part of the address.
  EXPECT_EQ(names(*b), (std::vector<std::string>{"clipboard-manager", "shell", "fs", "http",
                                                 "dialog", "opener"}));
  std::vector<std::string> parts;
  for (const auto& p : create_shell_parts()) parts.push_back(p->name);
  EXPECT_EQ(parts, (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                             "resources", "image", "menu", "__ORVEL_CHANNEL__"}));
}

TEST(ShellBuilder, FreshHandlerHasNoCommandsAndIsReplaced) {
  auto b = ShellBuilder::create();
  EXPECT_TRUE(b->command_handler().empty());
  b->set_command_handler(
      {{"a", RunMode::Main, [](CommandContext&) -> CommandResult { return Json(1); }}});
  // The second call swaps out the whole table instead of merging into it, so a can no longer be
  // found and the size stays at 1.
  b->set_command_handler(
      {{"b", RunMode::Task, [](CommandContext&) -> CommandResult { return Json(2); }}});
  ASSERT_EQ(b->command_handler().size(), 1u);
  EXPECT_EQ(find_command(b->command_handler(), "a"), nullptr);
  const CommandEntry* entry = find_command(b->command_handler(), "b");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mode, RunMode::Task);
  EXPECT_TRUE(b->default_menu());
  // Only the length is pinned here; run_test.cc sends the text itself in the Orvel-Invoke-Key
  // header.
  EXPECT_EQ(b->launch_key().text().size(), 20u);
}

TEST(DefaultMenu, MenusItemsAndAccelerators) {
  // The spaces around the name must be trimmed before it is used, because it reappears in the
  // first menu's title and inside the About, Hide and Quit texts.
  auto menu = default_menu("  沃恩剪映小助手 ", "1.0.0");
  EXPECT_EQ(menu.about.name, "沃恩剪映小助手");
  EXPECT_EQ(menu.about.version, "1.0.0");
  std::vector<std::string> titles;
  for (const auto& m : menu.menus) titles.push_back(m.text);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"沃恩剪映小助手", "File", "Edit", "View", "Window", "Help"}));
  const auto& app = menu.menus[0].submenu;
  // Stops the test before the fixed indexes up to 7 could read past the end.
  ASSERT_EQ(app.size(), 8u);
  EXPECT_EQ(app[0].text, "About 沃恩剪映小助手");
  EXPECT_TRUE(app[1].separator);
  EXPECT_EQ(app[4].text, "Hide 沃恩剪映小助手");
  EXPECT_EQ(app[5].accelerator, "Option+Cmd+H");
  EXPECT_EQ(app[7].text, "Quit 沃恩剪映小助手");
  EXPECT_EQ(app[7].accelerator, "Cmd+Q");
  EXPECT_EQ(menu.menus[1].submenu[0].text, "C&lose Window");
  const auto& edit = menu.menus[2].submenu;
  ASSERT_EQ(edit.size(), 7u);
  EXPECT_EQ(edit[1].accelerator, "Shift+Cmd+Z");
  EXPECT_EQ(edit[3].text, "Cu&t");
  EXPECT_EQ(edit[6].text, "Select &All");
  EXPECT_EQ(menu.menus[3].submenu[0].accelerator, "Ctrl+Cmd+F");
  EXPECT_EQ(menu.menus[4].id, "__orvel_window_menu__");
  EXPECT_EQ(menu.menus[4].submenu.size(), 4u);
  // The help menu stays in the bar even with no items, which keeps the count of menus at six.
  EXPECT_EQ(menu.menus[5].id, "__orvel_help_menu__");
  EXPECT_TRUE(menu.menus[5].submenu.empty());
}

TEST(WindowAddress, IndexLoadsTheBaseOthersResolve) {
  ApplicationSettings s;
  WindowSettings w;
  EXPECT_EQ(*window_address(s, w), "orvel://localhost");
  s.frontend.release_address = *Url::parse("https://vorn.ai/tool/index.html");
  EXPECT_EQ(*window_address(s, w), "https://vorn.ai/tool/index.html");
  w.url.value = "other.html?x=1";
  // A relative address replaces the last path segment: /tool/index.html becomes /tool/other.html,
  // and the query is kept. The leading slash in the next case replaces the whole path, so /tool
  // disappears.
  EXPECT_EQ(*window_address(s, w), "https://vorn.ai/tool/other.html?x=1");
  w.url.value = "/root.html";
  EXPECT_EQ(*window_address(s, w), "https://vorn.ai/root.html");
}

TEST(WindowSettings, DefaultsOfAWindowReadFromText) {
  WindowSettings w;
  EXPECT_TRUE(w.create && w.drag_drop_enabled && w.resizable && w.maximizable && w.minimizable &&
              w.closable && w.focus && w.visible && w.decorations && w.shadow &&
              w.allow_link_preview);
  EXPECT_FALSE(w.center || w.fullscreen || w.transparent || w.maximized || w.always_on_top ||
               w.zoom_hotkeys_enabled || w.incognito || w.javascript_disabled);
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  // window_address relies on this value: a window left at index.html loads the base address as it
  // stands.
  EXPECT_EQ(w.url.value, "index.html");
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::Visible);
}

}  // namespace
}  // namespace orvel
