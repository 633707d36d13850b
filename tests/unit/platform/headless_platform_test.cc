/*
 * Pins down the behaviour that shell tests rely on when they run without a real desktop. The
 * test's thread acts as the main thread: calls made on it take effect at once, while work posted
 * from other threads and answers promised for later wait for run_pending or run. Windows, web
 * views, menus and dialogs are kept as records that tests read back, and user actions are injected
 * through the same object. The first tests share a fixture with one window and one web view; the
 * later ones build their own platform.
 */
#include "shell/platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

#include "shell/commands/menu/menu_actions.h"
#include "shell/core/shell.h"

namespace orvel::platform {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Starts with one window holding one web view and no callbacks set, so a test that wants to hear
// about closing or menu choices must install its own. The window comes first because
// create_webview needs its id.
struct Fixture : ::testing::Test {
  HeadlessPlatform p;
  WindowId window = 0;
  WebViewId view = 0;

  void SetUp() override {
    WindowDesc ws;
    ws.label = "main";
    ws.title = "t";
    window = p.create_window(ws).value();
    WebViewDesc vs;
    vs.label = "main";
    vs.url = "https://example.test/a";
    vs.user_scripts = {"one", "two"};
    view = p.create_webview(window, vs).value();
  }
};

TEST_F(Fixture, RecordsWindowsAndWebViews) {
  ASSERT_NE(p.window(window), nullptr);
  EXPECT_EQ(p.window(window)->desc.label, "main");
  ASSERT_NE(p.webview(view), nullptr);
  EXPECT_EQ(p.webview(view)->window, window);
  EXPECT_EQ(p.webview(view)->desc.user_scripts, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(p.webview_url(view), "https://example.test/a");
  // Failures come back as an empty result, not as an exception: here an id that was not handed
  // out, then a window of zero width.
  EXPECT_FALSE(p.create_webview(window + 100, {}).has_value());
  WindowDesc bad;
  bad.width = 0;
  EXPECT_FALSE(p.create_window(bad).has_value());
}

TEST_F(Fixture, SchemeRequestFinishedOnMainThreadIsDeliveredAtOnce) {
  std::shared_ptr<SchemeRequest> seen;
  // The handler keeps a shared pointer, so the request can be answered after the handler has
  // returned. The handler itself runs inside inject_scheme_request, which is why `seen` is already
  // set below.
  p.register_scheme("ipc", true, [&](std::shared_ptr<SchemeRequest> r) { seen = r; });
  auto req = p.inject_scheme_request(view, "POST", "ipc://localhost/cmd",
                                     {{"Content-Type", "application/json"}}, bytes("{\"a\":1}"));
  ASSERT_NE(req, nullptr);
  ASSERT_EQ(seen, req);
  EXPECT_EQ(seen->method(), "POST");
  EXPECT_EQ(seen->uri(), "ipc://localhost/cmd");
  EXPECT_EQ(seen->webview(), view);
  EXPECT_EQ(seen->take_body(), bytes("{\"a\":1}"));
  EXPECT_TRUE(seen->take_body().empty());  // moved out once
  seen->finish(200, {{"Orvel-Response", "ok"}}, bytes("null"));
  seen->finish(500, {}, bytes("second"));  // ignored
  EXPECT_TRUE(req->finished());
  EXPECT_EQ(req->status(), 200);
  EXPECT_EQ(req->response_text(), "null");
  // The header was set as "Orvel-Response"; finding it in lower case shows that the lookup ignores
  // case.
  EXPECT_EQ(req->response_header("orvel-response"), "ok");
  // The count covers attempts, including the ignored one, so a test can notice a caller that
  // answers twice even though the first answer stands.
  EXPECT_EQ(req->finish_count(), 2);
  EXPECT_EQ(p.schemes(), (std::vector<std::pair<std::string, bool>>{{"ipc", true}}));
}

TEST_F(Fixture, SchemeRequestFinishedOnAnotherThreadWaitsForTheMainLoop) {
  std::shared_ptr<SchemeRequest> seen;
  p.register_scheme("ipc", true, [&](std::shared_ptr<SchemeRequest> r) { seen = std::move(r); });
  auto req = p.inject_scheme_request(view, "POST", "ipc://localhost/x");
  std::thread worker([r = std::move(seen)] { r->finish(201, {}, bytes("late")); });
  // Joining first makes sure that finish has been called before the checks. The request is still
  // unfinished then, because a finish from another thread is queued, and the one task that
  // run_pending reports is its delivery.
  worker.join();
  EXPECT_FALSE(req->finished());
  EXPECT_EQ(p.run_pending(), 1u);
  EXPECT_TRUE(req->finished());
  EXPECT_EQ(req->status(), 201);
  EXPECT_EQ(req->response_text(), "late");
}

TEST_F(Fixture, AnswerIsDroppedWhenCancelledOrWebViewGone) {
  std::vector<std::shared_ptr<SchemeRequest>> seen;
  p.register_scheme("ipc", true, [&](std::shared_ptr<SchemeRequest> r) { seen.push_back(r); });
  auto cancelled = p.inject_scheme_request(view, "POST", "ipc://localhost/a");
  auto orphan = p.inject_scheme_request(view, "POST", "ipc://localhost/b");
  cancelled->cancel();
  // Cancelled before the answer, so the answer is dropped at once and the request never counts as
  // finished.
  seen[0]->finish(200, {}, {});
  EXPECT_TRUE(cancelled->dropped());
  EXPECT_FALSE(cancelled->finished());
  std::thread worker([r = seen[1]] { r->finish(200, {}, bytes("x")); });
  worker.join();
  // The window goes after the worker has queued its answer and before the queue runs. Delivery
  // must therefore check again that the web view still exists; with these two lines swapped the
  // answer would arrive normally.
  p.destroy_window(window);
  p.run_pending();
  EXPECT_TRUE(orphan->dropped());
  EXPECT_TRUE(orphan->response_body().empty());
  EXPECT_EQ(p.inject_scheme_request(view, "GET", "nope://x"), nullptr);
}

TEST_F(Fixture, ScriptMessagesCarryFrameAndText) {
  // The text lives only for the handler's call: kept here as a copy.
  std::vector<std::pair<ScriptMessage, std::optional<std::string>>> got;
  p.register_message_handler("ipc", [&](const ScriptMessage& m) {
    got.emplace_back(m, m.text ? std::optional<std::string>(*m.text) : std::nullopt);
  });
  EXPECT_TRUE(p.post_message("ipc", view, "https://example.test/a", true, "hello"));
  EXPECT_TRUE(p.post_message("ipc", view, "https://other.test/f", false, std::nullopt));
  // A name without a handler and an unknown web view both answer false, and neither reaches the
  // handler: `got` stays at the two messages above.
  EXPECT_FALSE(p.post_message("other", view, "", true, "x"));
  EXPECT_FALSE(p.post_message("ipc", view + 100, "", true, "x"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first.webview, view);
  EXPECT_TRUE(got[0].first.main_frame);
  EXPECT_EQ(got[0].second, "hello");
  EXPECT_EQ(got[1].first.frame_url, "https://other.test/f");
  EXPECT_FALSE(got[1].first.main_frame);
  EXPECT_FALSE(got[1].second.has_value());
}

TEST_F(Fixture, PostToMainIsThreadSafeAndRunStopsAtQuit) {
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) p.post_to_main([&] { ++ran; });
    });
  }
  for (auto& t : threads) t.join();
  // Eight threads post 250 tasks each, so 2000 must run, and run_pending returns that number. None
  // has run earlier, since nothing was pumping the queue while the threads were posting.
  EXPECT_EQ(p.run_pending(), 2000u);
  EXPECT_EQ(ran.load(), 2000);

  // run() holds this thread, so the quit has to come from another one, and it is posted so that it
  // executes on the main loop. The pause gives run() time to start waiting; a task posted sooner
  // would simply be found in the queue.
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    p.post_to_main([&] { p.quit(7); });
  });
  p.run();
  stopper.join();
  EXPECT_EQ(p.exit_code(), 7);
  EXPECT_TRUE(p.quit_requested());
}

TEST_F(Fixture, CloseRequestGoesToTheShellWhenItListens) {
  std::vector<WindowId> requested, destroyed;
  Callbacks cb;
  cb.on_close_requested = [&](WindowId w) { requested.push_back(w); };
  cb.on_window_destroyed = [&](WindowId w) { destroyed.push_back(w); };
  p.set_callbacks(cb);
  // With a listener set, closing is a request and the window stays alive until the shell decides.
  // destroy_window below does not ask: it reports the destruction and takes the web view along,
  // whose URL then reads as empty.
  p.close_window(window);
  EXPECT_EQ(requested, std::vector<WindowId>{window});
  EXPECT_TRUE(p.window(window)->alive);
  EXPECT_TRUE(p.webview_exists(view));
  p.destroy_window(window);
  EXPECT_EQ(destroyed, std::vector<WindowId>{window});
  EXPECT_FALSE(p.webview_exists(view));
  EXPECT_EQ(p.webview_url(view), "");
}

TEST_F(Fixture, CloseWithoutListenerDestroys) {
  std::vector<WindowId> destroyed;
  Callbacks cb;
  cb.on_window_destroyed = [&](WindowId w) { destroyed.push_back(w); };
  p.set_callbacks(cb);
  p.close_window(window);
  // The record of a destroyed window can still be looked up, with `alive` false, so tests may
  // inspect it afterwards.
  EXPECT_FALSE(p.window(window)->alive);
  EXPECT_EQ(destroyed, std::vector<WindowId>{window});
}

TEST_F(Fixture, MenuItemsRunTheirActions) {
  MenuDesc menu;
  MenuItemDesc file{"file", "&File", "", MenuAction::None, false, true, {}, true};
  file.submenu.push_back({"close", "C&lose Window", "Cmd+W", MenuAction::CloseWindow});
  file.submenu.push_back({"custom", "Thing", "", MenuAction::Custom});
  file.submenu.push_back({"off", "Off", "", MenuAction::Custom, false, false});
  file.submenu.push_back({"copy", "&Copy", "Cmd+C", MenuAction::Copy});
  file.submenu.push_back({"quit", "Quit", "Cmd+Q", MenuAction::Quit});
  // push_back copies `file`, so its submenu has to be complete by now; items added later would not
  // reach the bar.
  menu.menus.push_back(file);
  p.set_menu_bar(menu);
  ASSERT_TRUE(p.menu_bar().has_value());

  // The platform reports the choice; the shell decides what it does.
  auto shell = std::make_shared<Shell>(p, AppContext{},
                                       LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
  std::vector<std::string> custom;
  shell->set_menu_listener([&](const std::string& id) { custom.push_back(id); });
  Callbacks cb;
  cb.on_menu_action = [&](WindowId w, MenuAction action, const std::string& id) {
    run_menu_action(*shell, w, action, id);
  };
  p.set_callbacks(cb);
  EXPECT_TRUE(p.activate_menu_item("custom", window));
  // A disabled item, an unknown id and the heading of a submenu all answer false and report
  // nothing, which is why `custom` holds a single entry.
  EXPECT_FALSE(p.activate_menu_item("off", window));
  EXPECT_FALSE(p.activate_menu_item("missing", window));
  EXPECT_FALSE(p.activate_menu_item("file", window));
  EXPECT_EQ(custom, std::vector<std::string>{"custom"});
  EXPECT_TRUE(p.activate_menu_item("copy", window));
  EXPECT_EQ(p.webview(view)->editing, std::vector<std::string>{"Copy"});
  // Quitting merely records the request here, so the window is still alive and the close item can
  // be tried after it.
  EXPECT_TRUE(p.activate_menu_item("quit", window));
  EXPECT_TRUE(p.quit_requested());
  EXPECT_TRUE(p.activate_menu_item("close", window));
  EXPECT_FALSE(p.window(window)->alive);
}

// What the platform reports of a chosen item: the window it was chosen in (for a context menu,
// the window it was shown in), the item's action and its id; nothing for a disabled item.
TEST_F(Fixture, MenuChoicesAreReportedWithTheirWindowActionAndId) {
  MenuDesc menu;
  MenuItemDesc edit{"edit", "&Edit", "", MenuAction::None, false, true, {}, true};
  edit.submenu.push_back({"all", "Select &All", "Cmd+A", MenuAction::SelectAll});
  edit.submenu.push_back({"mine", "Mine", "", MenuAction::Custom});
  edit.submenu.push_back({"off", "Off", "", MenuAction::Zoom, false, false});
  menu.menus.push_back(edit);
  const WindowId other = p.create_window({}).value();
  p.set_window_menu_bar(other, menu);
  std::vector<std::tuple<WindowId, MenuAction, std::string>> reported;
  Callbacks cb;
  cb.on_menu_action = [&](WindowId w, MenuAction action, const std::string& id) {
    reported.emplace_back(w, action, id);
  };
  p.set_callbacks(cb);
  EXPECT_TRUE(p.activate_menu_item("all", other));
  EXPECT_TRUE(p.activate_menu_item("mine", other));
  EXPECT_FALSE(p.activate_menu_item("off", other));
  // The bar was set on `other` alone and no application bar exists, so the same id is not found
  // from this window.
  EXPECT_FALSE(p.activate_menu_item("all", window));  // the window without a bar has none
  // The same menu is now shown as a context menu in `window`. Choosing "mine" must report that
  // window and not the one whose bar carries the item, as the third expected row shows.
  p.popup_menu(window, view, menu, std::nullopt, nullptr);
  EXPECT_TRUE(p.close_popup("mine"));
  const std::vector<std::tuple<WindowId, MenuAction, std::string>> want = {
      {other, MenuAction::SelectAll, "all"},
      {other, MenuAction::Custom, "mine"},
      {window, MenuAction::Custom, "mine"},
  };
  EXPECT_EQ(reported, want);
  // Reporting is all it does: no editing command ran.
  EXPECT_TRUE(p.webview(view)->editing.empty());
}

TEST_F(Fixture, HistoryAndNavButtons) {
  p.navigate(view, "https://example.test/b");
  p.navigate(view, "https://example.test/c");
  // From /c the steps back lead to /b, then /a, and the third changes nothing.
  p.go_back(view);
  p.go_back(view);
  p.go_back(view);  // stays at the first entry
  EXPECT_EQ(p.webview_url(view), "https://example.test/a");
  p.go_forward(view);
  EXPECT_EQ(p.webview_url(view), "https://example.test/b");
  // At /b a new address cuts off what lay ahead: the history becomes /a, /b, /d, and going forward
  // from its end stays on /d.
  p.navigate(view, "https://example.test/d");  // drops /c
  p.go_forward(view);
  EXPECT_EQ(p.webview_url(view), "https://example.test/d");

  std::vector<NavButtonEvent> rich;
  Callbacks cb;
  cb.on_nav_button_event = [&](const NavButtonEvent& e) { rich.push_back(e); };
  p.set_callbacks(cb);
  NavButtonEvent e;
  e.webview = view;
  e.button = 4;
  e.pressed = false;
  e.x = 12;
  e.shift = true;
  p.press_nav_button(e);
  ASSERT_EQ(rich.size(), 1u);
  EXPECT_EQ(std::make_tuple(rich[0].webview, rich[0].button, rich[0].pressed, rich[0].x),
            std::make_tuple(view, 4, false, 12.0));
  EXPECT_TRUE(rich[0].shift);
}

TEST_F(Fixture, SystemServices) {
  EXPECT_FALSE(p.clipboard_text().has_value());
  p.set_clipboard_text("剪映");
  EXPECT_EQ(p.clipboard_text(), "剪映");
  EXPECT_TRUE(p.launcher()->open_with_system("/tmp/x").has_value());
  // Makes later openings fail with this text. A failed one is not recorded, so opened() still
  // lists just the first path.
  p.fail_open_with("no handler");
  auto failed = p.launcher()->open_with_system("https://x.test/");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no handler");
  EXPECT_EQ(p.opened(), std::vector<std::string>{"/tmp/x"});
  // The headless check looks for PEM form and no more: the opening line alone passes although no
  // certificate data follows it, while "junk" is refused.
  EXPECT_FALSE(p.allow_tls_certificate_pem("junk", "localhost").has_value());
  EXPECT_TRUE(p.allow_tls_certificate_pem("-----BEGIN CERTIFICATE-----\n", "localhost"));
  p.evaluate_script(view, "a()");
  p.evaluate_script(view, "b()");
  EXPECT_EQ(p.webview(view)->evaluated, (std::vector<std::string>{"a()", "b()"}));
}

}  // namespace
}  // namespace orvel::platform

namespace orvel::platform {
namespace {

TEST(HeadlessScreen, WindowInfoFollowsSpecAndScale) {
  HeadlessPlatform p;
  // The scale of 2 is what makes this test useful: sizes in a WindowDesc are logical, whereas the
  // monitor and the reported rectangles are in physical pixels.
  p.set_monitors({MonitorInfo{"wide", {0, 0, 3840, 2160}, {0, 40, 3840, 2120}, 2.0, true}});
  WindowDesc desc;
  desc.label = "main";
  desc.title = "沃恩-剪映小助手";
  desc.width = 1366;
  desc.height = 768;
  desc.center = true;
  const WindowId w = p.create_window(desc).value();
  const WebViewId v = p.create_webview(w, {}).value();
  auto info = p.window_info(w);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->label, "main");
  EXPECT_EQ(info->title, "沃恩-剪映小助手");
  EXPECT_EQ(info->scale_factor, 2.0);
  // 1366 x 768 at scale 2 gives 2732 x 1536. Centring on the 3840 wide monitor leaves 1108 pixels,
  // half of it on the left, so x is 554.
  EXPECT_EQ(info->inner.width, 2732u);
  EXPECT_EQ(info->inner.height, 1536u);
  EXPECT_EQ(info->inner.x, (3840 - 2732) / 2);
  ASSERT_TRUE(info->monitor.has_value());
  EXPECT_EQ(info->monitor->name, "wide");
  auto bounds = p.webview_bounds(v);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->width, 2732u);
  EXPECT_FALSE(p.window_info(w + 100).has_value());
  EXPECT_FALSE(p.webview_bounds(v + 100).has_value());
}

TEST(HeadlessScreen, ToggleMaximizeOnlyWhenResizable) {
  HeadlessPlatform p;
  WindowDesc fixed;
  fixed.resizable = false;
  const WindowId a = p.create_window({}).value();
  const WindowId b = p.create_window(fixed).value();
  p.toggle_maximize(a);
  // Calling this on a window that cannot be resized is harmless but has no effect, while the
  // second call on `a` restores it.
  p.toggle_maximize(b);
  EXPECT_TRUE(p.window_info(a)->maximized);
  EXPECT_FALSE(p.window_info(b)->maximized);
  p.toggle_maximize(a);
  EXPECT_FALSE(p.window_info(a)->maximized);
  p.set_cursor_position(12.5, 7);
  EXPECT_EQ(p.cursor_position(), std::make_pair(12.5, 7.0));
  EXPECT_EQ(p.monitors().size(), 1u);
}

}  // namespace
}  // namespace orvel::platform

namespace orvel::platform {
namespace {

TEST(HeadlessServices, ClipboardKindsReplaceEachOther) {
  HeadlessPlatform p;
  ASSERT_TRUE(p.set_clipboard_html("<b>x</b>", std::string("x")).has_value());
  EXPECT_EQ(p.clipboard_html(), "<b>x</b>");
  EXPECT_EQ(p.clipboard_text(), "x");
  // A new kind of content replaces the earlier kinds, so the text and HTML set above must read as
  // absent.
  ASSERT_TRUE(p.set_clipboard_image({1, 1, {1, 2, 3, 4}}).has_value());
  EXPECT_FALSE(p.clipboard_text().has_value());
  EXPECT_FALSE(p.clipboard_html().has_value());
  EXPECT_EQ(p.clipboard_image()->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // Two pixels need 8 bytes of RGBA and 4 are given, so the image is refused.
  EXPECT_FALSE(p.set_clipboard_image({2, 1, {1, 2, 3, 4}}).has_value());
  p.set_clipboard_text("t");
  EXPECT_FALSE(p.clipboard_image().has_value());
  p.clear_clipboard();
  EXPECT_FALSE(p.clipboard_text().has_value());
}

TEST(HeadlessServices, DialogsAnswerLaterInOrder) {
  HeadlessPlatform p;
  std::vector<int> buttons;
  std::vector<FileDialogResult> files;
  MessageDialogDesc ask;
  ask.title = "Q";
  ask.buttons = {"Yes", "No"};
  p.show_message_dialog(ask, [&](int b) { buttons.push_back(b); });
  p.show_message_dialog({}, [&](int b) { buttons.push_back(b); });
  FileDialogDesc open;
  open.multiple = true;
  p.show_file_dialog(open, [&](FileDialogResult r) { files.push_back(std::move(r)); });
  EXPECT_EQ(p.open_dialogs(), 3u);
  EXPECT_TRUE(buttons.empty());
  // An answer goes to the oldest open message dialog: 1 to the first, 0 to the second. The third
  // attempt finds none, although a file dialog is still open, because the two sorts are answered
  // separately.
  EXPECT_TRUE(p.answer_message_dialog(1));
  EXPECT_TRUE(p.answer_message_dialog(0));
  EXPECT_FALSE(p.answer_message_dialog(0));
  EXPECT_EQ(buttons, (std::vector<int>{1, 0}));
  EXPECT_TRUE(p.answer_file_dialog(std::vector<std::string>{"/a", "/b"}));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], (std::vector<std::string>{"/a", "/b"}));
  // Descriptions stay readable after the dialogs are answered; open_dialogs is what drops to 0.
  EXPECT_EQ(p.message_dialogs()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_TRUE(p.file_dialogs()[0].multiple);
  EXPECT_EQ(p.open_dialogs(), 0u);
}

// What a page or a window leaves open goes with it, answering as dismissed: a message dialog
// with its last button, a file dialog with nothing chosen, a menu with no item.
TEST(HeadlessServices, DialogsAndMenusGoWithTheirPageOrWindow) {
  HeadlessPlatform p;
  const WindowId window = p.create_window({}).value();
  const WindowId other_window = p.create_window({}).value();
  std::vector<std::string> answers;
  // Opens a message dialog whose callback notes the page and the button index. `name` is captured
  // by value because it ends with this call, while the answer comes later.
  const auto message = [&](WebViewId page, WindowId parent, std::vector<std::string> buttons) {
    MessageDialogDesc d;
    d.page = page;
    d.parent = parent;
    d.buttons = std::move(buttons);
    const std::string name = "message " + std::to_string(page);
    p.show_message_dialog(
        d, [&answers, name](int b) { answers.push_back(name + " " + std::to_string(b)); });
  };
  FileDialogDesc file;
  file.page = 5;
  p.show_file_dialog(file, [&](FileDialogResult r) {
    answers.push_back(std::string("file ") + (r ? "chosen" : "none"));
  });
  message(5, 0, {"Yes", "No"});
  message(6, 0, {});
  message(0, window, {"OK", "Cancel", "Other"});
  p.popup_menu(other_window, 5, {}, std::nullopt, [&] { answers.push_back("menu 5"); });
  p.popup_menu(other_window, 6, {}, std::nullopt, [&] { answers.push_back("menu 6"); });

  // The message answers first, then the file dialog, then the menu, although the file dialog was
  // opened before the message. The button is index 1, the last of "Yes" and "No".
  p.dismiss_page(5);
  EXPECT_EQ(answers, (std::vector<std::string>{"message 5 1", "file none", "menu 5"}));
  EXPECT_EQ(p.open_dialogs(), 2u);
  // Closes the dialog that has this window as its parent, answered with index 2, the last of three
  // buttons. Page 6 keeps its dialog and its menu, the latter being shown in the other window.
  p.destroy_window(window);
  EXPECT_EQ(answers.back(), "message 0 2");
  p.dismiss_page(6);
  // Three answers from page 5, one from the window and two from page 6 make six.
  EXPECT_EQ(answers.size(), 6u);
  EXPECT_EQ(p.open_dialogs(), 0u);
  EXPECT_TRUE(p.popups().empty());
}

TEST(HeadlessServices, OpenersRecordOrFail) {
  HeadlessPlatform p;
  EXPECT_TRUE(p.launcher()->open_with_program("https://x.test/", {"gio", "open"}).has_value());
  std::vector<Status<>> revealed;
  p.reveal_in_folder("/tmp/a.txt", [&](Status<> s) { revealed.push_back(std::move(s)); });
  // Set between the two reveals while neither has been answered. The first still succeeds, so the
  // outcome is fixed when the call is made and only its delivery is postponed.
  p.fail_open_with("cannot start");
  p.reveal_in_folder("/tmp/b", [&](Status<> s) { revealed.push_back(std::move(s)); });
  EXPECT_TRUE(revealed.empty());  // answered later, never inside the call
  EXPECT_EQ(p.run_pending(), 2u);
  ASSERT_EQ(revealed.size(), 2u);
  EXPECT_TRUE(revealed[0].has_value());
  EXPECT_EQ(revealed[1].error(), "cannot start");
  using Opened = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(p.opened_with(), (Opened{{"https://x.test/", {"gio", "open"}}}));
  EXPECT_EQ(p.revealed(), std::vector<std::string>{"/tmp/a.txt"});
}

TEST(HeadlessServices, ClipboardReadsAnswerLaterWithTheContentsOfTheirCall) {
  HeadlessPlatform p;
  std::vector<std::optional<std::string>> texts;
  std::vector<ClipboardImageRead> images;
  auto read_text = [&] { p.read_clipboard_text([&](auto t) { texts.push_back(std::move(t)); }); };
  auto read_image = [&] {
    p.read_clipboard_image([&](ClipboardImageRead r) { images.push_back(std::move(r)); });
  };
  p.set_clipboard_text("剪映");
  read_text();
  read_image();
  // Replaces the text while two reads are still waiting. Those must keep what the clipboard held
  // when they were asked, so a read takes its contents at the call and not at delivery.
  ASSERT_TRUE(p.set_clipboard_image({1, 1, {1, 2, 3, 4}}).has_value());
  read_text();
  read_image();
  p.offer_undecodable_image();
  read_image();
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(images.empty());
  p.run_pending();
  // The first read was asked while the text was there; the second came after the image had
  // replaced it and gets no text.
  EXPECT_EQ(texts, (std::vector<std::optional<std::string>>{"剪映", std::nullopt}));
  ASSERT_EQ(images.size(), 3u);
  // An image read has two levels. The outer value says whether reading worked, the inner one
  // whether there was an image: images[0] worked but found text, images[1] holds the pixels, and
  // images[2] failed because the offered image could not be decoded.
  EXPECT_FALSE(images[0]->has_value());
  ASSERT_TRUE(images[1]->has_value());
  EXPECT_EQ((*images[1])->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(images[2].has_value());
}

}  // namespace
}  // namespace orvel::platform
