// Large menus from the page: an `items` array of 10,000 entries and submenus nested 100 levels
// deep. Everything measured here runs on the main thread: the menu commands (`new`, and
// `set_text` on an item of an installed menu, which shows the menu again) on the headless
// platform, and the GTK widgets the platform builds for such a menu, shown and laid out as when
// the user opens every level. The baseline is the same number of plain GTK menu items made with
// GTK calls alone, in the same run.
//
// Needs a display (bench/run.sh runs it under Xvfb); without one the GTK measures are skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "shell/commands/menu/menu_commands.h"
#include "shell/core/shell.h"
#include "shell/platform/gtk/menu_bar.h"
#include "shell/platform/headless/headless_platform.h"

namespace {

using namespace orvel;

constexpr int kItems = 10000;
constexpr int kDepth = 100;
const std::string kHandler = "__CHANNEL__:7";

// {"text": "Items", "items": [10,000 plain items, each with its id and the page's channel]}
Json flat_entries() {
  Json items = Json::array();
  for (int i = 0; i < kItems; ++i)
    items.push_back({{"id", "item-" + std::to_string(i)},
                     {"text", "Item " + std::to_string(i)},
                     {"handler", kHandler}});
  return Json::array({{{"id", "items"}, {"text", "Items"}, {"items", std::move(items)}}});
}

// "Level 1" > "Level 2" > ... > "Level 100" > "Leaf".
Json nested_entries() {
  Json inner = Json::array({{{"id", "leaf"}, {"text", "Leaf"}, {"handler", kHandler}}});
  for (int level = kDepth; level >= 1; --level) {
    const std::string n = std::to_string(level);
    inner = Json::array({{{"id", "level-" + n}, {"text", "Level " + n}, {"items", inner}}});
  }
  return inner;
}

// The shell with the menu part on the headless platform, the window "main" and its web view.
struct Host {
  Host() {
    AppContext context;
    context.identity.name = "沃恩剪映小助手";
    context.identity.version = *SemVer::parse("1.0.0");
    shell = std::make_shared<Shell>(platform, std::move(context),
                                    LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
    auto part = create_menu_part();
    menu = part.get();
    (void)part->initialize(*shell);
    shell->add_plugin(std::move(part));
    shell->start();
    platform::WindowDesc ws;
    ws.label = "main";
    window = platform.create_window(ws).value();
    shell->add_window({window, "main"});
    platform::WebViewDesc vs;
    vs.label = "main";
    view = platform.create_webview(window, vs).value();
    shell->add_webview({view, "main", "main", window});
  }

  // Runs a command as the bridge would and answers its JSON text ("error: ..." when refused).
  // Task commands answer from a worker after the main thread has done their part: the posted
  // work runs here.
  std::string call(const std::string& name, Json body) {
    auto answer = std::make_shared<std::pair<std::mutex, std::optional<std::string>>>();
    const CommandEntry* entry = find_command(menu->commands, name);
    CommandCall c;
    c.command = name;
    c.body = std::move(body);
    c.view = {view, "main", "main"};
    CommandReply reply(
        c.view, name, 1, 2,
        [answer](const CallerView&, std::string_view, Answer a, CallbackId, CallbackId) {
          std::lock_guard<std::mutex> guard(answer->first);
          if (auto* j = std::get_if<ResolvedJson>(&a)) answer->second = j->text;
          if (auto* r = std::get_if<Rejected>(&a)) answer->second = "error: " + r->value.dump();
        });
    run_command(*entry, std::make_shared<CommandContext>(
                            CommandContext{std::move(c), std::move(reply), shell}));
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> guard(answer->first);
        if (answer->second) return *answer->second;
      }
      platform.run_pending();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return "error: no answer";
  }

  platform::HeadlessPlatform platform;
  std::shared_ptr<Shell> shell;
  const Plugin* menu = nullptr;
  platform::WindowId window = 0;
  WebViewId view = 0;
};

Host& host() {
  static Host h;
  return h;
}

void new_menu(benchmark::State& state, const Json& entries) {
  const Json body = {{"kind", "Menu"}, {"options", {{"items", entries}}}};
  for (auto _ : state) {
    state.PauseTiming();
    Json copy = body;
    state.ResumeTiming();
    const std::string answer = host().call("new", std::move(copy));
    if (answer.starts_with("error")) state.SkipWithError(answer.c_str());
  }
}

void BM_CommandNew_Items10000(benchmark::State& state) { new_menu(state, flat_entries()); }
BENCHMARK(BM_CommandNew_Items10000)->Unit(benchmark::kMillisecond);

void BM_CommandNew_Nested100(benchmark::State& state) { new_menu(state, nested_entries()); }
BENCHMARK(BM_CommandNew_Nested100)->Unit(benchmark::kMillisecond);

// set_text on one item of the window's installed menu: the change and showing the menu again
// (the headless platform keeps the description it is given).
void set_text_installed(benchmark::State& state, const Json& entries, const std::string& id) {
  Host& h = host();
  const Json made =
      Json::parse(h.call("new", {{"kind", "Menu"}, {"options", {{"items", entries}}}}));
  const auto rid = made.at(0).get<std::uint32_t>();
  (void)h.call("set_as_window_menu", {{"rid", rid}});
  const Json item = Json::parse(h.call("get", {{"rid", rid}, {"kind", "Menu"}, {"id", id}}));
  const Json body = {{"rid", item.at(0)}, {"kind", item.at(2)}, {"text", "Renamed"}};
  for (auto _ : state) {
    const std::string answer = h.call("set_text", body);
    if (answer != "null") state.SkipWithError(answer.c_str());
  }
}

void BM_CommandSetText_InstalledItems10000(benchmark::State& state) {
  set_text_installed(state, flat_entries(), "item-5000");
}
BENCHMARK(BM_CommandSetText_InstalledItems10000)->Unit(benchmark::kMillisecond);

void BM_CommandSetText_InstalledNested100(benchmark::State& state) {
  set_text_installed(state, nested_entries(), "leaf");
}
BENCHMARK(BM_CommandSetText_InstalledNested100)->Unit(benchmark::kMillisecond);

// ---- GTK ---------------------------------------------------------------------------------------

bool have_gtk() {
  static const bool ok = gtk_init_check(nullptr, nullptr);
  return ok;
}

// Shows the bar in a window, as installing the menu does; with `open_levels`, also opens every
// level: the first item of each menu is selected (which has the program build that submenu)
// and its submenu laid out.
void show_bar(GtkWidget* bar, bool open_levels) {
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), bar);
  gtk_widget_show_all(window);
  for (GtkMenuShell* shell = GTK_MENU_SHELL(bar); open_levels;) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* item = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
    g_list_free(children);
    GtkWidget* submenu = item != nullptr ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    if (submenu == nullptr) break;
    g_signal_emit_by_name(item, "select");  // as the pointer or the keys reaching it
    g_signal_emit_by_name(item, "deselect");
    gtk_widget_show_all(submenu);
    GtkRequisition size;
    gtk_widget_get_preferred_size(submenu, nullptr, &size);
    benchmark::DoNotOptimize(size);
    shell = GTK_MENU_SHELL(submenu);
  }
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gtk_widget_destroy(window);
}

// The platform's description of the page's menu, as the menu part hands it over.
platform::MenuDesc desc_of(const Json& entries) {
  Host& h = host();
  const Json made =
      Json::parse(h.call("new", {{"kind", "Menu"}, {"options", {{"items", entries}}}}));
  (void)h.call("set_as_app_menu", {{"rid", made.at(0)}});
  return *h.platform.menu_bar();
}

// Building the bar from the page's menu and showing it: with `open_levels` every level is
// opened; without, only the bar is shown, as installing the menu or showing it again after a
// change does (its menus are laid out only when opened).
void gtk_bar(benchmark::State& state, const Json& entries, bool open_levels) {
  if (!have_gtk()) {
    state.SkipWithError("no display");
    return;
  }
  const platform::MenuDesc desc = desc_of(entries);
  auto on_activate =
      std::make_shared<const platform::gtk::MenuActivate>([](platform::MenuAction, auto&) {});
  for (auto _ : state) {
    GtkAccelGroup* accel_group = gtk_accel_group_new();
    show_bar(platform::gtk::build_menu_bar(desc, accel_group, on_activate), open_levels);
    g_object_unref(accel_group);
  }
}

void BM_GtkInstall_Items10000(benchmark::State& state) { gtk_bar(state, flat_entries(), false); }
BENCHMARK(BM_GtkInstall_Items10000)->Unit(benchmark::kMillisecond);

void BM_GtkInstall_Nested100(benchmark::State& state) { gtk_bar(state, nested_entries(), false); }
BENCHMARK(BM_GtkInstall_Nested100)->Unit(benchmark::kMillisecond);

void BM_GtkBuildAndShow_Items10000(benchmark::State& state) {
  gtk_bar(state, flat_entries(), true);
}
BENCHMARK(BM_GtkBuildAndShow_Items10000)->Unit(benchmark::kMillisecond);

void BM_GtkBuildAndShow_Nested100(benchmark::State& state) {
  gtk_bar(state, nested_entries(), true);
}
BENCHMARK(BM_GtkBuildAndShow_Nested100)->Unit(benchmark::kMillisecond);

// Baselines: as many plain GTK menu items, made with GTK calls alone.
void BM_GtkBaseline_Items10000(benchmark::State& state) {
  if (!have_gtk()) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* top = gtk_menu_item_new_with_label("Items");
    GtkWidget* menu = gtk_menu_new();
    for (int i = 0; i < kItems; ++i)
      gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                            gtk_menu_item_new_with_label(("Item " + std::to_string(i)).c_str()));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    show_bar(bar, true);
  }
}
BENCHMARK(BM_GtkBaseline_Items10000)->Unit(benchmark::kMillisecond);

void BM_GtkBaseline_Nested100(benchmark::State& state) {
  if (!have_gtk()) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* shell = bar;
    for (int level = 1; level <= kDepth + 1; ++level) {
      GtkWidget* item = gtk_menu_item_new_with_label(
          level <= kDepth ? ("Level " + std::to_string(level)).c_str() : "Leaf");
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
      if (level <= kDepth) {
        GtkWidget* submenu = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        shell = submenu;
      }
    }
    show_bar(bar, true);
  }
}
BENCHMARK(BM_GtkBaseline_Nested100)->Unit(benchmark::kMillisecond);

}  // namespace
