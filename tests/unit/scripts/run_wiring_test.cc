// The run step gives every web view the rendered page scripts and turns back/forward button
// events into the button script, on the headless platform.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/app/builder.h"
#include "shell/platform/headless/headless_platform.h"
#include "shell/plugins/plugins.h"
#include "shell/scripts/embedded_js.h"
#include "shell/scripts/nav_button.h"

namespace orvel {
namespace {

using platform::HeadlessPlatform;

// The least the run step is given here: one window labelled main and a front-end address. The
// remaining settings keep their defaults.
AppContext test_context() {
  AppContext c;
  WindowSettings w;
  w.label = "main";
  c.settings.windows.push_back(w);
  c.settings.frontend.release_address = *Url::parse("https://localhost:18443/tool/index.html");
  return c;
}

TEST(RunStepScripts, WebViewGetsThePageScriptsAndButtonEventsTheirScript) {
  HeadlessPlatform platform;
  auto builder = ShellBuilder::create();
  ASSERT_TRUE(builder);
  // Copied now because the builder is moved into run_on below, and the callback still needs the
  // key to look for it.
  const std::string key = builder->launch_key().text();
  // Same plugins in the same order as program_builder, with the opener's link interception
  // switched on by true.
  builder->add_plugin(create_clipboard_plugin())
      .add_plugin(create_shell_plugin())
      .add_plugin(create_fs_plugin())
      .add_plugin(create_http_plugin())
      .add_plugin(create_dialog_plugin())
      .add_plugin(create_opener_plugin(true));
  // Set at the end of the inner callback, so a run in which the checks never happened or stopped
  // early still fails.
  bool checked = false;
  // Queued before the run starts. Posting again from inside the callback puts the checks further
  // back in the queue, so that the window is there when they run.
  platform.post_to_main([&] {
    platform.post_to_main([&] {
      // Without exactly one window there is nothing to inspect; quitting ends the run and leaves
      // checked false.
      if (platform.windows().size() != 1u) return platform.quit(1);
      const auto& [window, record] = *platform.windows().begin();
      const platform::WebViewId id = record.webviews.at(0);
      const auto& scripts = platform.webview(id)->desc.user_scripts;
      // Shim, marker, transport, metadata, init bundle; shell, dialog, opener, path, event,
      // window and webview.
      ASSERT_EQ(scripts.size(), 12u);
      EXPECT_EQ(scripts[0], scripts::js::message_shim);
      EXPECT_NE(scripts[2].find("JSON.parse('\"" + key + "\"')"), std::string::npos);
      for (std::size_t i = 0; i < scripts.size(); ++i) {
        // Both directions are tested: the key must be in the transport at index 2 and in no other
        // script.
        EXPECT_EQ(scripts[i].find(key) != std::string::npos, i == 2) << i;
      }
      // Five bridge scripts, then shell at 5 and dialog at 6, put the opener at 7.
      EXPECT_EQ(scripts[7],
                "(function () { " + std::string(scripts::js::opener_link_clicks) + " })();");

      platform::NavButtonEvent release;
      release.webview = id;
      release.button = 3;
      release.pressed = false;
      release.x = 10;
      release.y = 20;
      // A copy, so it still holds the first address after the navigation and can be compared with
      // the current one.
      const std::string url = platform.webview_url(id);
      // Gives the view a page to go back to. Without it, an unchanged address after the button
      // event would prove nothing.
      platform.navigate(id, "https://localhost:18443/tool/other.html");
      platform.press_nav_button(release);
      const auto& evaluated = platform.webview(id)->evaluated;
      ASSERT_FALSE(evaluated.empty());
      // The last script evaluated has to be the one built from this same event, coordinates
      // included.
      EXPECT_EQ(evaluated.back(), scripts::nav_button_script(release));
      // The page decides: nothing goes back natively.
      EXPECT_EQ(platform.webview_url(id), "https://localhost:18443/tool/other.html");
      EXPECT_NE(url, platform.webview_url(id));
      checked = true;
      // Comes last because record, scripts and evaluated refer to data the platform holds for this
      // window.
      platform.close_window(window);
    });
  });
  ASSERT_TRUE(ShellBuilder::run_on(platform, std::move(*builder), test_context()));
  EXPECT_TRUE(checked);
}

TEST(RunStepScripts, OpenerWithoutLinkInterceptionAddsNoScript) {
  HeadlessPlatform platform;
  auto builder = ShellBuilder::create();
  ASSERT_TRUE(builder);
  builder->add_plugin(create_shell_plugin()).add_plugin(create_opener_plugin(false));
  std::size_t count = 0;
  // Starts at the failing value, as count does with 0, so both checks at the end fail if the inner
  // callback never gets to inspect a window.
  bool opener_script = true;
  platform.post_to_main([&] {
    platform.post_to_main([&] {
      if (platform.windows().size() != 1u) return platform.quit(1);
      const auto& [window, record] = *platform.windows().begin();
      const auto& scripts = platform.webview(record.webviews.at(0))->desc.user_scripts;
      // The results are copied out before the window is closed, since scripts refers to the
      // platform's own data.
      count = scripts.size();
      const std::string opener =
          "(function () { " + std::string(scripts::js::opener_link_clicks) + " })();";
      opener_script = std::find(scripts.begin(), scripts.end(), opener) != scripts.end();
      platform.close_window(window);
    });
  });
  ASSERT_TRUE(ShellBuilder::run_on(platform, std::move(*builder), test_context()));
  // Five of the bridge; shell, path, event, window and webview; no opener.
  EXPECT_EQ(count, 10u);
  EXPECT_FALSE(opener_script);
}

}  // namespace
}  // namespace orvel
