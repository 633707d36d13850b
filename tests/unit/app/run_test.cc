/*
 * Runs complete shells on the headless platform, from plugin initialization through window
 * creation and the event loop to exit handling. Since run_on returns only when the loop has ended
 * or setup has failed, tests that need a live window queue a callback beforehand, and that
 * callback inspects the window and then ends the loop. What happened is read afterwards from the
 * result, the event log, the platform or the pending request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "shell/app/builder.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"

namespace orvel {
namespace {

using platform::HeadlessPlatform;

// The size, centering and drag-drop values differ from the WindowSettings defaults, so finding
// them on the platform window shows that they were carried over.
AppContext test_context() {
  AppContext c;
  c.identity.name = "沃恩剪映小助手";
  WindowSettings w;
  w.label = "main";
  w.title = "沃恩-剪映小助手";
  w.width = 1366;
  w.height = 768;
  w.center = true;
  w.drag_drop_enabled = false;
  c.settings.windows.push_back(w);
  c.settings.frontend.release_address = *Url::parse("https://localhost:18443/tool/index.html");
  return c;
}

void later(HeadlessPlatform& platform, std::function<void()> fn) {
  // With this callback already queued, the run step adds the window creation behind it. Running
  // the callback then appends fn, so the order becomes window creation, fn. The platform is held
  // by reference and must outlive its queue.
  platform.post_to_main([&platform, fn = std::move(fn)] { platform.post_to_main(fn); });
}

struct Log {
  std::vector<std::string> events;
};

// Both callbacks refer to the caller's log, which must therefore outlive the plugin; the name is
// copied into them.
PluginPtr logged_plugin(const std::string& name, Log& log) {
  auto p = make_plugin(name);
  p->initialize = [&log, name](Shell&) -> Status<> {
    log.events.push_back("init " + name);
    return Ok{};
  };
  p->on_exit = [&log, name] { log.events.push_back("exit " + name); };
  return p;
}

TEST(RunStep, OpensMainOnTheFrontEndAndEndsWhenItCloses) {
  HeadlessPlatform platform;
  Log log;
  auto builder = ShellBuilder::create();
  builder->add_plugin(logged_plugin("clipboard-manager", log))
      .add_plugin(logged_plugin("fs", log))
      .trust_frontend_certificate("-----BEGIN CERTIFICATE-----\nx\n-----END CERTIFICATE-----\n");
  bool checked = false;
  // Queued twice over so that it runs after the window creation that the run step queues.
  later(platform, [&] {
    // Quitting with code 1 ends the loop. A bare return would leave run_on waiting for a window
    // that nobody closes.
    if (platform.windows().size() != 1u) return platform.quit(1);
    const auto& [id, win] = *platform.windows().begin();
    EXPECT_EQ(win.desc.label, "main");
    EXPECT_EQ(win.desc.title, "沃恩-剪映小助手");
    EXPECT_EQ(win.desc.width, 1366);
    EXPECT_EQ(win.desc.height, 768);
    EXPECT_TRUE(win.desc.center && win.desc.visible && win.desc.focus && win.desc.resizable);
    EXPECT_FALSE(win.desc.drag_drop);
    if (win.webviews.size() != 1u) return platform.quit(1);
    const auto* view = platform.webview(win.webviews[0]);
    EXPECT_EQ(view->desc.label, "main");
    EXPECT_EQ(platform.webview_url(win.webviews[0]), "https://localhost:18443/tool/index.html");
    // A missing menu bar counts as 0 menus, so the check fails instead of dereferencing null.
    EXPECT_EQ(platform.menu_bar() ? platform.menu_bar()->menus.size() : 0u, 6u);
    // Expectations in a callback that never runs fail silently, so this flag proves that the
    // checks above were reached.
    checked = true;
    // Closing the only window ends the loop and lets run_on return.
    platform.close_window(id);
  });
  auto result = ShellBuilder::run_on(platform, std::move(*builder), test_context());
  EXPECT_TRUE(result);
  EXPECT_TRUE(checked);
  EXPECT_EQ(platform.exit_code(), 0);
  // Exit callbacks run in the order the plugins were added, not in reverse.
  EXPECT_EQ(log.events, (std::vector<std::string>{"init clipboard-manager", "init fs",
                                                  "exit clipboard-manager", "exit fs"}));
  ASSERT_EQ(platform.tls_allowed().size(), 1u);
  // The certificate is tied to the host of the front end's address, without its port 18443.
  EXPECT_EQ(platform.tls_allowed()[0].second, "localhost");
}

TEST(RunStep, QuitFromTheMenuRunsExitHandling) {
  HeadlessPlatform platform;
  Log log;
  auto builder = ShellBuilder::create();
  builder->add_plugin(logged_plugin("opener", log));
  later(platform, [&] {
    if (platform.windows().size() != 1u) return platform.quit(1);
    // No window is closed here: the menu item alone has to end the loop, and on_exit must still
    // run.
    EXPECT_TRUE(platform.activate_menu_item("__orvel_quit__", platform.windows().begin()->first));
  });
  EXPECT_TRUE(ShellBuilder::run_on(platform, std::move(*builder), test_context()));
  EXPECT_EQ(log.events, (std::vector<std::string>{"init opener", "exit opener"}));
}

TEST(RunStep, AFailingPluginStopsTheBuildWithItsError) {
  HeadlessPlatform platform;
  auto builder = ShellBuilder::create();
  auto bad = make_plugin("fs");
  bad->initialize = [](Shell&) -> Status<> { return unexpected(std::string("no scope")); };
  builder->add_plugin(std::move(bad));
  auto result = ShellBuilder::run_on(platform, std::move(*builder), test_context());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().debug, "Setup(PluginInitialization(\"fs\", \"no scope\"))");
  // Plugins are initialized before any window is created, so a failure leaves none behind.
  EXPECT_TRUE(platform.windows().empty());
}

// A command still running when the event loop ends reads its call's rules and the shell
// afterwards: both stay valid, and its late answer goes nowhere.
TEST(RunStep, ATaskRunningAtTheEndKeepsWhatItsCallPointsInto) {
  HeadlessPlatform platform;
  auto builder = ShellBuilder::create();
  // The key has to be read now, because the builder is moved into run_on, and the request below
  // must carry it.
  const std::string key = builder->launch_key().text();
  std::promise<void> release;
  // A shared_future can be copied into the handler's capture, which a plain future cannot.
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::string> seen;
  builder->add_plugin(make_plugin(
      "fs",
      {{"read_file", RunMode::Blocking, [released, &seen](CommandContext& c) -> CommandResult {
          // Holds the command until run_on has returned, so the reads of the rules and the shell
          // below happen after the loop is over.
          released.wait();
          const bool scoped = c.call.rules.size() == 1 && !c.call.rules[0]->scope &&
                              c.call.rules[0]->window_globs.size() == 1;
          seen.set_value(c.shell->context().identity.name + (scoped ? " rule" : " none"));
          return Json("late");
        }}}));
  std::shared_ptr<platform::HeadlessSchemeRequest> request;
  later(platform, [&] {
    if (platform.windows().size() != 1u) return platform.quit(1);
    const auto& [id, win] = *platform.windows().begin();
    // Decoded, the path is plugin:fs|read_file, as %3A is a colon and %7C a vertical bar. The body
    // is an empty JSON object.
    request = platform.inject_scheme_request(win.webviews.at(0), "POST",
                                             "ipc://localhost/plugin%3Afs%7Cread_file",
                                             {{"Content-Type", "application/json"},
                                              {"Orvel-Callback", "1"},
                                              {"Orvel-Error", "2"},
                                              {"Orvel-Invoke-Key", key},
                                              {"Origin", "https://localhost:18443"}},
                                             {'{', '}'});
    // The loop ends while the command is still blocked, which is the situation under test.
    platform.close_window(id);
  });
  AppContext context = test_context();
  context.access_authority = std::make_shared<AccessAuthority>(build_access_authority());
  ASSERT_TRUE(ShellBuilder::run_on(platform, std::move(*builder), std::move(context)));
  ASSERT_TRUE(request);
  EXPECT_FALSE(request->finished());
  release.set_value();
  auto text = seen.get_future();
  // The wait is bounded because get() alone would hang the test if the command never finished.
  ASSERT_EQ(text.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(text.get(), "沃恩剪映小助手 rule");
  // The late answer is posted to the main queue; it must be dropped there (its web view is gone)
  // before the platform goes away at the end of this test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The event loop is over, so the main queue has to be pumped by hand until the late answer
  // arrives and is dropped, or the deadline passes.
  while (!request->dropped() && std::chrono::steady_clock::now() < deadline) {
    platform.run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(request->dropped());
  EXPECT_FALSE(request->finished());
}

}  // namespace
}  // namespace orvel
