/*
 * Checks the program's own wiring: its two commands, its plugin list, the access table against the
 * command lists, the values in the app context, and the thread that builds that context. The
 * command tests go through dispatch, which finds an entry by name, runs it and lets the reply
 * callback fill a Result. The context tests call build_app_context directly, while the thread
 * tests pass a closure to run_on_context_thread and look at what it left behind. Expected values
 * are written out in full, so a deliberate change to the program's settings has to be repeated
 * here.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "context/access/access_tables.h"
#include "context/app_context.h"
#include "shell/commands/shell_parts.h"
#include "shell/core/fatal.h"
#include "src/lib/app.h"
#include "src/lib/context_thread.h"

namespace orvel::program {
namespace {

using orvel::Answer;
using orvel::CommandCall;
using orvel::CommandReply;
using orvel::Json;

// Filled by the reply callback in dispatch. The count tells no answer (0) from one answer (1) and
// from a repeated one (2 or more), which the stored answer alone could not show.
struct Result {
  int count = 0;
  Answer answer;
};

// Looks the name up in the program's command list and runs the entry, as the bridge does;
// false when the list has no such name.
bool dispatch(const std::string& name, orvel::CommandBody body, Result& r) {
  // Built on the first call and kept until the process ends, so the entry pointer found below
  // cannot outlive the list.
  static const orvel::CommandList commands = command_dispatch();
  const orvel::CommandEntry* entry = orvel::find_command(commands, name);
  if (entry == nullptr) return false;
  CommandCall call;
  call.command = name;
  call.body = std::move(body);
  // The callback writes through a reference to the caller's Result, so the answer has to arrive
  // while that Result is alive. The tests read it as soon as dispatch returns, which suits
  // get_version, an entry with RunMode::Main; download_file runs as a Task and would need waiting.
  CommandReply reply({1, "main", "main"}, name, 1, 2, [&r](auto&, auto, Answer a, auto, auto) {
    ++r.count, r.answer = std::move(a);
  });
  orvel::run_command(*entry, std::make_shared<orvel::CommandContext>(
                                 orvel::CommandContext{std::move(call), reply, nullptr}));
  return true;
}

TEST(CommandDispatch, GetVersionIgnoresItsArguments) {
  // Covers both forms a body can take, JSON and raw bytes, with JSON null as the case where there
  // is no object to look into.
  const orvel::CommandBody bodies[] = {Json::object(), Json{{"x", 1}}, Json(nullptr),
                                       orvel::Bytes{1, 2, 3}};
  for (const auto& body : bodies) {
    Result r;
    EXPECT_TRUE(dispatch("get_version", body, r));
    // Stops here when the command did not answer exactly once, because the next line would
    // otherwise read a default Answer.
    ASSERT_EQ(r.count, 1);
    // The text is serialised JSON, so the quotes belong to it: seven characters for the five of
    // 1.0.0.
    EXPECT_EQ(std::get<orvel::ResolvedJson>(r.answer).text, "\"1.0.0\"");
  }
}

// The lookup has to match the whole name byte for byte: a changed case, a trailing space or
// newline, a hyphen for the underscore and the empty name each miss.
TEST(CommandDispatch, NearMissNamesAreDeclinedUnanswered) {
  for (const char* name :
       {"Get_version", "get_version ", "get-version", "getversion", "", "download_File",
        "download_file ", "download-file", "get_version\n", "plugin:app|version"}) {
    Result r;
    EXPECT_FALSE(dispatch(name, Json::object(), r)) << name;
    // dispatch returns before it makes a reply when the lookup fails, so the count stays 0.
    EXPECT_EQ(r.count, 0) << name;
  }
}

TEST(ProgramBuilder, SixPluginsInOrderAndTheCommandHandler) {
  orvel::ShellBuilder builder = program_builder();
  std::vector<std::string> names;
  for (const auto& p : builder.plugins()) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"clipboard-manager", "shell", "fs", "http", "dialog",
                                             "opener"}));
  EXPECT_FALSE(builder.plugins().back()->page_script.empty());  // link interception on
  std::vector<std::pair<std::string_view, orvel::RunMode>> commands;
  for (const auto& entry : builder.command_handler()) commands.emplace_back(entry.name, entry.mode);
  // Compares whole vectors, so an added command, a swapped order or a changed run mode fails here
  // as well as a changed name.
  EXPECT_EQ(commands,
            (std::vector<std::pair<std::string_view, orvel::RunMode>>{
                {"get_version", orvel::RunMode::Main}, {"download_file", orvel::RunMode::Task}}));
  EXPECT_EQ(builder.launch_key().text().size(), 20u);
}

// The access table and the command lists name one set of commands: every granted key of a
// plugin or shell part is a command of its list, and every command of a list is
// granted, apart from the keys below, which the table grants on purpose although no command
// answers them (the page gets "Command … not found" or "plugin tray not found"). A listed command
// is left out of the table exactly when its entry declares itself exempt from the access check
// (the channel's fetch), which the bridge lets through without the table.
TEST(ProgramBuilder, AccessTableAndCommandListsAgree) {
  // Compared for equality further down: a new grant without a command has to be added here, and an
  // entry has to go once a command of that name exists.
  const std::set<std::string> granted_without_command = {
      "plugin:fs|scope-app-index",
      "plugin:fs|scope-app-recursive",
      "plugin:tray|get_by_id",
      "plugin:tray|new",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template",
      "plugin:tray|set_menu",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path",
      "plugin:tray|set_title",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_visible",
      "plugin:webview|internal_toggle_devtools",
  };

  // The builder and parts own the plugins, while lists holds bare pointers to them, so both must
  // stay alive until the loops are done.
  orvel::ShellBuilder builder = program_builder();
  std::vector<orvel::PluginPtr> parts = orvel::create_shell_parts();
  std::vector<const orvel::Plugin*> lists;
  for (const auto& plugin : builder.plugins()) lists.push_back(plugin.get());
  for (const auto& part : parts) lists.push_back(part.get());
  std::set<std::string> listed, exempt;
  for (const orvel::Plugin* list : lists) {
    for (const auto& entry : list->commands) {
      // Builds the key in the table's own form, plugin name before the bar and command after it,
      // as in plugin:tray|new.
      const std::string key = "plugin:" + list->name + "|" + std::string(entry.name);
      listed.insert(key);
      if (entry.access == orvel::AccessCheck::Exempt) exempt.insert(key);
    }
  }
  std::set<std::string> granted;
  for (const auto& [key, rules] : orvel::build_command_table().allowed) {
    // Keys of another form have no counterpart in the plugin lists and would show up as false
    // differences.
    if (key.starts_with("plugin:")) granted.insert(key);
  }

  // set_difference needs sorted input, which std::set gives. Taking the difference both ways
  // separates a grant without a command from a command without a grant.
  std::set<std::string> only_granted, only_listed;
  std::ranges::set_difference(granted, listed, std::inserter(only_granted, only_granted.end()));
  std::ranges::set_difference(listed, granted, std::inserter(only_listed, only_listed.end()));
  EXPECT_EQ(only_granted, granted_without_command);
  EXPECT_EQ(only_listed, exempt);
  EXPECT_FALSE(exempt.empty());  // the channel's fetch
  // The program's own commands are outside the table.
  for (const auto& entry : builder.command_handler()) {
    EXPECT_FALSE(granted.contains(std::string(entry.name))) << entry.name;
  }
}

TEST(Context, ValuesOfTheProgram) {
  auto c = build_app_context();
  const auto& s = c.settings;
  EXPECT_EQ(s.display_name, "沃恩剪映小助手");
  EXPECT_EQ(s.executable_name, "沃恩剪映小助手");
  // Sizes count UTF-8 bytes: seven characters of three bytes make 21, and the hyphen in the window
  // title makes 22.
  EXPECT_EQ(s.display_name->size(), 21u);
  EXPECT_EQ(s.version, "1.0.0");
  EXPECT_EQ(s.identifier, "com.vorn.ai");
  ASSERT_EQ(s.windows.size(), 1u);
  const auto& w = s.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "沃恩-剪映小助手");
  EXPECT_EQ(w.title.size(), 22u);
  EXPECT_EQ(w.width, 1366);
  EXPECT_EQ(w.height, 768);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_TRUE(w.resizable && w.visible && w.focus && w.decorations && w.create);
  EXPECT_EQ(w.url.value, "index.html");
  EXPECT_EQ(s.security.pattern, "brownfield");
  EXPECT_FALSE(s.security.freeze_object_prototype);
  EXPECT_FALSE(s.global_api_scripts);
  std::string expected = "https://" + std::string(kFrontendHost) + "/tool/index.html";
  EXPECT_EQ(s.frontend.release_address->href(), expected);
  EXPECT_EQ(s.frontend.development_address->href(), expected);
  // The window's own address is just index.html; resolved against the settings it has to end at
  // the full front-end address.
  EXPECT_EQ(*orvel::window_address(s, w), expected);
  EXPECT_EQ(s.packaging.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                         "icons/128x128@2x.png", "icons/icon.icns",
                                                         "icons/icon.ico"}));
  ASSERT_EQ(s.plugins.size(), 2u);
  EXPECT_EQ(s.plugins.at("shell"), (Json{{"open", "*"}}));
  EXPECT_EQ(s.plugins.at("fs"), (Json{{"requireLiteralLeadingDot", false}}));
  EXPECT_EQ(c.identity.name, "沃恩剪映小助手");
  EXPECT_EQ(c.identity.version.to_string(), "1.0.0");
  EXPECT_EQ(c.identity.authors, "you");
  EXPECT_EQ(c.identity.description, "A Orvel App");
  EXPECT_EQ(c.identity.package_name, "vorn");
  EXPECT_FALSE(c.app_icon);
  EXPECT_FALSE(c.plugin_global_scripts);
}

TEST(Context, DefaultIconIsOpaque32By32) {
  auto c = build_app_context();
  ASSERT_TRUE(c.default_window_icon);
  const auto& icon = *c.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels of four bytes each make 4096; the check also keeps the loop below within the
  // data.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Alpha is the fourth byte of a pixel, so the loop visits 3, 7 and so on up to 4095, and 255
  // means fully opaque.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255) << i;
  // Referred to in place: two builds share the same pixels.
  EXPECT_EQ(build_app_context().default_window_icon->rgba.data(), icon.rgba.data());
}

TEST(Context, AssetTableHoldsNothing) {
  auto c = build_app_context();
  c.assets->setup();
  // The window's index.html is among the keys: its page comes from the front-end address, so a
  // miss here is the expected result.
  for (const char* key : {"index.html", "", "tool/index.html"}) {
    EXPECT_FALSE(c.assets->get(key)) << key;
    EXPECT_TRUE(c.assets->csp_hashes(key).empty());
  }
  EXPECT_TRUE(c.assets->iter().empty());
}

// The first build must not use up anything the second one needs, such as a string moved out of
// shared data.
TEST(Context, TwoBuildsAreEqual) {
  auto a = build_app_context();
  auto b = build_app_context();
  EXPECT_EQ(a.settings.frontend.release_address, b.settings.frontend.release_address);
  EXPECT_EQ(a.settings.plugins, b.settings.plugins);
  EXPECT_EQ(a.identity.version, b.identity.version);
  EXPECT_EQ(a.settings.windows[0].title, b.settings.windows[0].title);
}

TEST(ContextThread, NamedWithAnExact8MiBStack) {
  std::size_t stack = 0;
  std::string name, system_name;
  // The closure runs on the new thread and writes to the locals above by reference; they can be
  // read afterwards because the call returns the closure's result and so has waited for it.
  auto ctx = run_on_context_thread(
      [&] {
        pthread_attr_t attr;
        // Reads the attributes of the running thread, a GNU extension. It may allocate inside
        // attr, hence the destroy call after the size is taken.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        name = orvel::thread_name();
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        system_name = buf;
        return build_app_context();
      },
      orvel::SourceLocation::current());
  EXPECT_TRUE(ctx);
  // 8 × 1024 × 1024 bytes.
  EXPECT_EQ(stack, 8388608u);
  EXPECT_EQ(name, "generated orvel context creation");
  // Linux keeps at most 15 characters of a thread's name, so the full 32 have to come from
  // orvel::thread_name.
  EXPECT_EQ(name.size(), 32u);
}

TEST(ContextThread, APanicLeavesNoContextAndAReport) {
  testing::internal::CaptureStderr();
  // The return type is spelled out because a body that only throws would be deduced as void.
  // Capturing starts before this call so that the report written during it is caught.
  auto ctx = run_on_context_thread([]() -> orvel::AppContext { throw std::runtime_error("boom"); },
                                   orvel::SourceLocation::current());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ctx);
  EXPECT_NE(err.find("thread 'generated orvel context creation' panicked at "), std::string::npos)
      << err;
  // The report names the place passed in as SourceLocation::current(), which is this file, so
  // renaming the file means changing this text.
  EXPECT_NE(err.find("program_test.cc:"), std::string::npos) << err;
  EXPECT_NE(err.find("\nboom\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace orvel::program
