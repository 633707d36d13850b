/*
 * Runs the window and webview commands against a harness whose platform reports two made-up
 * monitors and a fixed cursor position. Both parts are called through the same harness, so they
 * see one shell and its window "main". Getter answers are mostly compared as text, while errors
 * are compared as strings in value. One test shuts the shell down first, to see what the commands
 * answer once nothing is left to serve them.
 */
#include <gtest/gtest.h>

#include "shell/commands/webview/webview_commands.h"
#include "shell/commands/window/window_commands.h"
#include "tests/unit/commands/command_harness.h"

namespace orvel {
namespace {

using test::CommandHarness;
using test::Settled;

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands() {
    // The monitors stand side by side: the second starts at x 2732, where the first ends. Only the
    // second is primary and it has no name, so primary_monitor must answer a null name. The first
    // one's work area starts 50 lower and is 50 shorter, 1486 instead of 1536.
    h.platform_.set_monitors({
        {"left", {0, 0, 2732, 1536}, {0, 50, 2732, 1486}, 2.0, false},
        {std::nullopt, {2732, 0, 1920, 1080}, {2732, 0, 1920, 1080}, 1.0, true},
    });
    h.platform_.set_cursor_position(12.5, 7.25);
  }
  Settled window(std::string_view name, Json body = Json::object()) {
    return h.call(*windows, name, std::move(body));
  }
  Settled webview(std::string_view name, Json body = Json::object()) {
    return h.call(*webviews, name, std::move(body));
  }

  CommandHarness h;
  PluginPtr windows = create_window_part();
  PluginPtr webviews = create_webview_part();
};

// Objects are compared as text so that the member order the page sees is checked too.
TEST_F(WindowCommands, GettersAnswerTheWindowsValues) {
  const std::string left_text =
      R"({"name":"left","size":{"width":2732,"height":1536},"position":{"x":0,"y":0},)"
      R"("workArea":{"position":{"x":0,"y":50},"size":{"width":2732,"height":1486}},)"
      R"("scaleFactor":2.0})";
  const Json left_monitor = Json::parse(left_text);
  // The window stands at 0,0, so current_monitor is the left one although the other is primary.
  // Scale factors keep their decimal point in the text, as in 2.0.
  const std::pair<std::string_view, std::string> cases[] = {
      {"scale_factor", "2.0"},
      {"inner_size", R"({"width":1600,"height":1200})"},
      {"outer_size", R"({"width":1600,"height":1200})"},
      {"inner_position", R"({"x":0,"y":0})"},
      {"outer_position", R"({"x":0,"y":0})"},
      {"title", R"("main title")"},
      {"theme", R"("light")"},
      {"is_resizable", "true"},
      {"is_maximized", "false"},
      {"is_fullscreen", "false"},
      {"is_decorated", "true"},
      {"primary_monitor",
       R"({"name":null,"size":{"width":1920,"height":1080},"position":{"x":2732,"y":0},)"
       R"("workArea":{"position":{"x":2732,"y":0},"size":{"width":1920,"height":1080}},)"
       R"("scaleFactor":1.0})"},
      {"cursor_position", R"({"x":12.5,"y":7.25})"},
      {"current_monitor", left_text},
      {"get_all_windows", R"(["main"])"},
  };
  for (const auto& [command, want] : cases) {
    auto r = window(command);
    EXPECT_TRUE(r.ok) << command << " " << r.value;
    EXPECT_EQ(r.text, want) << command;
  }
  auto all = window("available_monitors");
  ASSERT_TRUE(all.ok);
  ASSERT_EQ(all.value.size(), 2u);
  EXPECT_EQ(all.value[0], left_monitor);
  // x 3000 falls in the second monitor, which spans 2732 up to 4652. The points after it show that
  // fractions are accepted, and that a point left of both monitors gives null.
  EXPECT_EQ(window("monitor_from_point", {{"x", 3000}, {"y", 10}}).value["name"], nullptr);
  EXPECT_EQ(window("monitor_from_point", {{"x", 10.5}, {"y", 10}}).value, left_monitor);
  EXPECT_EQ(window("monitor_from_point", {{"x", -1}, {"y", 10}}).value, nullptr);
}

TEST_F(WindowCommands, LabelsNameTheWindowOrFail) {
  // An absent, empty or null label falls back to the main window here. A label that names no
  // window and a label of the wrong type fail with different texts.
  const std::pair<Json, Settled> cases[] = {
      {Json::object(), {true, "main title"}},
      {{{"label", ""}}, {true, "main title"}},
      {{{"label", nullptr}}, {true, "main title"}},
      {{{"label", "main"}}, {true, "main title"}},
      {{{"label", "other"}}, {false, "window not found"}},
      {{{"label", 5}},
       {false,
        "invalid args `label` for command `title`: invalid type: integer `5`, expected a "
        "string"}},
  };
  for (const auto& [body, want] : cases) {
    auto r = window("title", body);
    EXPECT_EQ(r.ok, want.ok) << body;
    EXPECT_EQ(r.value, want.value) << body;
  }
  // The cursor position does not belong to a window, yet an unknown label still makes the command
  // fail.
  EXPECT_EQ(window("cursor_position", {{"label", "other"}}).value, "window not found");
  EXPECT_EQ(window("internal_toggle_maximize", {{"label", "other"}}).value, "window not found");
}

TEST_F(WindowCommands, ToggleMaximizeFlipsAResizableWindow) {
  // The toggle itself answers null, so its effect is read back through is_maximized; a second
  // toggle restores the first state.
  EXPECT_EQ(window("internal_toggle_maximize").value, nullptr);
  EXPECT_EQ(window("is_maximized").value, true);
  EXPECT_EQ(window("internal_toggle_maximize").value, nullptr);
  EXPECT_EQ(window("is_maximized").value, false);
}

TEST_F(WindowCommands, WebViews) {
  EXPECT_EQ(webview("get_all_webviews").text, R"([{"window_label":"main","label":"main"}])");
  EXPECT_EQ(webview("webview_size").text, R"({"width":1600,"height":1200})");
  EXPECT_EQ(webview("webview_position", {{"label", "main"}}).text, R"({"x":0,"y":0})");
  // The webview part has its own text for an unknown label, distinct from "window not found".
  auto missing = webview("webview_size", {{"label", "nope"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.value, "webview not found");
}

TEST_F(WindowCommands, AGoneLoopIsARuntimeError) {
  // Must come before the calls: from here on even get_all_windows, which is given no label, fails
  // with the same runtime error.
  h.shell_->shut_down();
  for (std::string_view command : {"title", "get_all_windows"}) {
    auto r = window(command);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "runtime error: failed to send message to the webview");
  }
  EXPECT_EQ(webview("webview_size").value, "runtime error: failed to send message to the webview");
}

}  // namespace
}  // namespace orvel
