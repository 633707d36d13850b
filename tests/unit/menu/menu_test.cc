// The "menu" part on the headless platform: records, kinds, texts, installed bars, popups and
// activation over channels.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "shell/commands/menu/menu_actions.h"
#include "shell/commands/menu/menu_commands.h"
#include "shell/commands/menu/menu_model.h"
#include "shell/core/shell.h"
#include "shell/events/channel_scripts.h"
#include "shell/events/window_events.h"
#include "shell/platform/headless/headless_platform.h"
#include "tests/unit/support/window_with_view.h"

namespace orvel {
namespace {

// Joins the menu part, a shell and the headless platform so that a test can act as both the page
// and the user. Page calls go in through call, value or start; user choices go in through the
// platform's activate_menu_item and come back by the callbacks set in the constructor. The test's
// own thread plays the main thread, so posted work moves on when the test calls run_pending.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    AppContext context;
    context.identity.name = "沃恩剪映小助手";
    context.identity.version = *SemVer::parse("1.0.0");
    shell_ = std::make_shared<Shell>(platform_, std::move(context),
                                     LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
    auto part = create_menu_part();
    // The raw pointer is taken before `part` is moved into the shell, because start() later looks
    // commands up through it. It stays usable while the shell keeps the part.
    part_ = part.get();
    EXPECT_TRUE(part->initialize(*shell_));
    shell_->add_plugin(std::move(part));
    shell_->start();
    const auto main = test::open_window_with_view(platform_, *shell_, "main");
    window_ = main.window;
    view_ = main.view;
    platform::Callbacks callbacks;
    // The platform reports a choice and does nothing more with it. Without this forwarding to
    // run_menu_action, an activated item would send nothing on its channel and a standard item
    // would have no effect.
    callbacks.on_menu_action = [this](platform::WindowId w, platform::MenuAction action,
                                      const std::string& id) {
      run_menu_action(*shell_, w, action, id);
    };
    // The reload test depends on this link: it is how the shell learns that a document is over, so
    // that the handles and channels made for it can be let go.
    callbacks.on_document_ended = [this](platform::WebViewId v) { document_ended(*shell_, v); };
    platform_.set_callbacks(std::move(callbacks));
  }

  // Runs the command as the bridge would and returns the page's answer: the JSON text of the
  // value, or "error: " + the rejection text.
  std::string call(const std::string& name, Json body = Json::object()) {
    std::string out;
    bool done = false;
    start(name, std::move(body), out, done);
    // Waits at most 200 rounds of 5 ms, about a second. Each round runs main-thread work first,
    // since a command may need it before it can answer, and the second check skips the sleep once
    // the answer is in. If none comes, the returned text is empty.
    for (int i = 0; i < 200 && !answered(done); ++i) {
      platform_.run_pending();
      if (!answered(done)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> guard(answer_lock_);
    return out;
  }
  // Starts the command; `done` and `out` are set when it answers (on the main thread or a task).
  // `document`: the web view's document the call came from (0: the one it shows).
  void start(const std::string& name, Json body, std::string& out, bool& done,
             std::uint64_t document = 0) {
    // An unknown name fails the assertion, which returns from start alone. `done` then stays
    // false, so call() goes through its full wait and returns an empty text. The assertion also
    // needs this method to return void.
    const CommandEntry* entry = find_command(part_->commands, name);
    ASSERT_NE(entry, nullptr) << name;
    CommandCall call;
    call.command = name;
    call.body = std::move(body);
    call.view = {view_, "main", "main", document};
    // The reply keeps `out` and `done` by reference, so both must live until the command has
    // answered. An answer that is neither ResolvedJson nor Rejected still sets `done` but leaves
    // `out` as it was. The text is written before the flag, under one lock, so a reader that sees
    // the flag also sees the text.
    CommandReply reply(call.view, name, 1, 2,
                       [&](const CallerView&, std::string_view, Answer a, CallbackId, CallbackId) {
                         // Task commands answer from a worker thread.
                         std::lock_guard<std::mutex> guard(answer_lock_);
                         if (auto* j = std::get_if<ResolvedJson>(&a)) out = j->text;
                         if (auto* r = std::get_if<Rejected>(&a))
                           out = "error: " + r->value.get<std::string>();
                         done = true;
                       });
    run_command(*entry, std::make_shared<CommandContext>(
                            CommandContext{std::move(call), std::move(reply), shell_}));
  }
  // For commands that are expected to succeed. A rejection fails the test and gives a null Json,
  // on which a later at() throws and so ends the test. The empty text of an unanswered call does
  // not start with "error"; there Json::parse is what throws.
  Json value(const std::string& name, Json body = Json::object()) {
    const std::string text = call(name, std::move(body));
    EXPECT_FALSE(text.starts_with("error")) << name << ": " << text;
    return text.starts_with("error") ? Json() : Json::parse(text);
  }
  // Takes the flag by reference so that it is read under the lock; a copy made for the argument
  // would be read before the lock is held, while a worker may be writing it.
  bool answered(const bool& done) {
    std::lock_guard<std::mutex> guard(answer_lock_);
    return done;
  }
  // Menu and item handles come back as arrays with the rid first and the id second; entries from
  // "items" and "get" add the kind as a third element. The same helper therefore serves both
  // shapes.
  std::uint32_t rid_of(const Json& pair) { return pair.at(0).get<std::uint32_t>(); }

  // Guards the `out` and `done` that a test hands to start, since the reply may write them from a
  // worker thread.
  std::mutex answer_lock_;
  // Declared ahead of shell_, so it is destroyed after it: members go in reverse order, and the
  // shell works on this platform.
  platform::HeadlessPlatform platform_;
  std::shared_ptr<Shell> shell_;
  const Plugin* part_ = nullptr;
  platform::WindowId window_ = 0;
  platform::WebViewId view_ = 0;
};

TEST_F(MenuTest, NewItemsAndTheirValues) {
  Json item = value(
      "new", {{"kind", "MenuItem"},
              {"options", {{"id", "save"}, {"text", "&Save"}, {"accelerator", "CmdOrCtrl+S"}}}});
  EXPECT_EQ(item.at(1), "save");
  const auto rid = rid_of(item);
  // Answers are compared as JSON text, so a string keeps its quotes, and a command without a
  // result reads "null". The "&" of the label comes back unchanged.
  EXPECT_EQ(call("text", {{"rid", rid}, {"kind", "MenuItem"}}), R"("&Save")");
  EXPECT_EQ(call("is_enabled", {{"rid", rid}, {"kind", "MenuItem"}}), "true");
  EXPECT_EQ(call("set_enabled", {{"rid", rid}, {"kind", "MenuItem"}, {"enabled", false}}), "null");
  EXPECT_EQ(call("is_enabled", {{"rid", rid}, {"kind", "MenuItem"}}), "false");
  EXPECT_EQ(call("set_text", {{"rid", rid}, {"kind", "MenuItem"}, {"text", "Keep"}}), "null");
  EXPECT_EQ(call("text", {{"rid", rid}, {"kind", "MenuItem"}}), R"("Keep")");
  // An id the page does not give is generated, unique.
  Json a = value("new", {{"kind", "MenuItem"}, {"options", {{"text", "a"}}}});
  Json b = value("new", {{"kind", "MenuItem"}, {"options", {{"text", "b"}}}});
  EXPECT_NE(a.at(1), b.at(1));
  Json check = value("new", {{"kind", "Check"}, {"options", {{"text", "c"}, {"checked", true}}}});
  // The check commands take a rid without a kind, unlike text and is_enabled, which need the kind
  // to know what the rid should be.
  EXPECT_EQ(call("is_checked", {{"rid", rid_of(check)}}), "true");
  EXPECT_EQ(call("set_checked", {{"rid", rid_of(check)}, {"checked", false}}), "null");
  EXPECT_EQ(call("is_checked", {{"rid", rid_of(check)}}), "false");
}

TEST_F(MenuTest, KindsEachOperationTakes) {
  Json menu = value("new", {{"kind", "Menu"}});
  Json sub = value("new", {{"kind", "Submenu"}, {"options", {{"text", "S"}}}});
  Json item = value("new", {{"kind", "MenuItem"}, {"options", {{"text", "i"}}}});
  struct Case {
    std::string command;
    Json body;
    std::string expect;
  };
  // Answer for a kind that exists and matches the rid but does not support the operation, such as
  // asking a Menu for its text. It differs from the invalid-rid answer below, which comes when the
  // rid belongs to another kind than the one named.
  const std::string kind_error = "error: unexpected menu item kind";
  const Case cases[] = {
      {"text", {{"rid", rid_of(menu)}, {"kind", "Menu"}}, kind_error},
      {"set_accelerator",
       {{"rid", rid_of(sub)}, {"kind", "Submenu"}, {"accelerator", "Ctrl+A"}},
       kind_error},
      {"append",
       {{"rid", rid_of(menu)},
        {"kind", "Menu"},
        {"items", Json::array({Json::array({rid_of(menu), "Menu"})})}},
       kind_error},
      {"items", {{"rid", rid_of(item)}, {"kind", "MenuItem"}}, kind_error},
      // A rid of another kind counts as absent.
      {"text",
       {{"rid", rid_of(menu)}, {"kind", "Submenu"}},
       "error: The resource id " + std::to_string(rid_of(menu)) + " is invalid."},
      {"is_checked",
       {{"rid", rid_of(item)}},
       "error: The resource id " + std::to_string(rid_of(item)) + " is invalid."},
      {"text",
       {{"rid", rid_of(item)}, {"kind", "Thing"}},
       "error: invalid args `kind` for command `text`: unknown variant `Thing`, expected one of "
       "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`"},
      {"new",
       {{"kind", "MenuItem"}, {"options", {{"text", "x"}, {"accelerator", "Ctrl+Nope+"}}}},
       "error: menu error: Couldn't parse accelerator `Ctrl+Nope+`"},
      {"append",
       {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"items", Json::array({Json{{"nothing", 1}}})}},
       "error: invalid args `items` for command `append`: data matches none of the accepted forms "
       "of a menu item"},
  };
  // The body is copied into the call, so the table's own value is still there to print when a
  // comparison fails.
  for (const auto& c : cases)
    EXPECT_EQ(call(c.command, c.body), c.expect) << c.command << " " << c.body;
}

TEST_F(MenuTest, EntryFormsInTheirOrder) {
  Json menu = value("new", {{"kind", "Menu"}});
  Json existing =
      value("new", {{"kind", "MenuItem"}, {"options", {{"id", "old"}, {"text", "Old"}}}});
  Json items = Json::array({
      Json::array({rid_of(existing), "MenuItem"}),
      {{"item", "Copy"}},
      {{"item", {{"About", nullptr}}}, {"text", "About it"}},
      {{"id", "chk"}, {"text", "Check"}, {"checked", true}},
      {{"id", "ico"}, {"text", "Icon"}, {"icon", "Folder"}},
      {{"id", "sub"},
       {"text", "Sub"},
       {"items", Json::array({{{"id", "deep"}, {"text", "Deep"}}})}},
      {{"id", "plain"}, {"text", "Plain"}},
  });
  // The keys decide what an entry becomes: a rid and kind pair reuses an existing item, "item"
  // gives a Predefined one, "checked" a Check, "icon" an Icon, "items" a Submenu, and an entry
  // with none of these a plain MenuItem. The kinds compared below follow the seven entries in
  // order.
  EXPECT_EQ(call("append", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"items", items}}), "null");
  Json listed = value("items", {{"rid", rid_of(menu)}, {"kind", "Menu"}});
  std::vector<std::string> kinds;
  for (const auto& e : listed) kinds.push_back(e.at(2).get<std::string>());
  EXPECT_EQ(kinds, (std::vector<std::string>{"MenuItem", "Predefined", "Predefined", "Check",
                                             "Icon", "Submenu", "MenuItem"}));
  // Each listing hands out new rids for the same items.
  Json again = value("items", {{"rid", rid_of(menu)}, {"kind", "Menu"}});
  EXPECT_NE(again.at(0).at(0), listed.at(0).at(0));
  // The id belongs to the item and survives the listing, whereas the rid is a handle made for that
  // answer. Code that wants to recognise an item must compare ids.
  EXPECT_EQ(again.at(0).at(1), "old");
  // get finds nested items; remove_at answers the removed item.
  EXPECT_EQ(value("get", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"id", "deep"}}).at(2),
            "MenuItem");
  EXPECT_EQ(call("get", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"id", "none"}}), "null");
  EXPECT_EQ(value("remove_at", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"position", 0}}).at(1),
            "old");
  // A position past the end answers null instead of an error and removes nothing. Of the seven
  // items appended, the single removal at position 0 leaves the six counted next.
  EXPECT_EQ(call("remove_at", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"position", 99}}), "null");
  EXPECT_EQ(value("items", {{"rid", rid_of(menu)}, {"kind", "Menu"}}).size(), 6u);
}

TEST_F(MenuTest, CreateDefaultIsTheStandardMenuEachTimeNew) {
  Json a = value("create_default");
  Json b = value("create_default");
  EXPECT_NE(a.at(0), b.at(0));
  EXPECT_NE(a.at(1), b.at(1));
  Json menus = value("items", {{"rid", rid_of(a)}, {"kind", "Menu"}});
  // An assertion, not an expectation, because the code below indexes the list up to entry 2.
  ASSERT_EQ(menus.size(), 6u);
  std::vector<std::string> titles;
  for (const auto& m : menus)
    titles.push_back(
        Json::parse(call("text", {{"rid", m.at(0)}, {"kind", "Submenu"}})).get<std::string>());
  // The first title is the application name given to the context in the constructor, so changing
  // that name changes this list too.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"沃恩剪映小助手", "File", "Edit", "View", "Window", "Help"}));
  Json edit = value("items", {{"rid", menus.at(2).at(0)}, {"kind", "Submenu"}});
  EXPECT_EQ(edit.size(), 7u);
  EXPECT_EQ(edit.at(0).at(2), "Predefined");
}

TEST_F(MenuTest, WindowMenuIsLiveAndActivationReachesTheChannel) {
  Json menu = value(
      "new",
      {{"kind", "Menu"},
       {"options",
        {{"items",
          Json::array({{{"id", "file"},
                        {"text", "File"},
                        {"items",
                         Json::array({{{"id", "go"}, {"text", "Go"}, {"handler", "__CHANNEL__:77"}},
                                      {{"id", "tick"},
                                       {"text", "Tick"},
                                       {"checked", false},
                                       {"handler", "__CHANNEL__:78"}}})}}})}}}});
  // The window showed the application's standard menu: that one is replaced.
  Json replaced = value("set_as_window_menu", {{"rid", rid_of(menu)}});
  // Two elements mean that a rid and an id came back for the menu that was replaced; a null answer
  // would have size 0.
  EXPECT_EQ(replaced.size(), 2u);
  const auto& bar = platform_.menu_bar_of(window_);
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->menus.size(), 1u);
  EXPECT_EQ(bar->menus[0].submenu[0].text, "Go");
  // A change shows at once.
  Json go = value("get", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"id", "go"}});
  EXPECT_EQ(call("set_text", {{"rid", go.at(0)}, {"kind", "MenuItem"}, {"text", "Went"}}), "null");
  EXPECT_EQ(platform_.menu_bar_of(window_)->menus[0].submenu[0].text, "Went");
  // Activation: the id on the item's channel; a check item turns.
  const std::size_t before = platform_.webview(view_)->evaluated.size();
  ASSERT_TRUE(platform_.activate_menu_item("go", window_));
  ASSERT_TRUE(platform_.activate_menu_item("tick", window_));
  platform_.run_pending();
  const auto& scripts = platform_.webview(view_)->evaluated;
  ASSERT_GE(scripts.size(), before + 2);
  EXPECT_NE(scripts[before].find("77"), std::string::npos);
  EXPECT_NE(scripts[before].find("go"), std::string::npos);
  // Activating the item turned its state from false to true. Both copies are looked at, the item's
  // own value through its rid and the description held by the window's bar, since the two could
  // drift apart.
  Json tick = value("get", {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"id", "tick"}});
  EXPECT_EQ(call("is_checked", {{"rid", tick.at(0)}}), "true");
  EXPECT_EQ(platform_.menu_bar_of(window_)->menus[0].submenu[1].checked, std::optional<bool>(true));
  // A window label that names no window: nothing happens.
  EXPECT_EQ(call("set_as_window_menu", {{"rid", rid_of(menu)}, {"window", "other"}}), "null");
}

// Items naming one page callback send on one channel: the page sees one numbered stream, also
// after an item is made again with the same id, and no end message while the items stay.
TEST_F(MenuTest, ItemsSharingACallbackNumberOneStream) {
  const Json entries = Json::array({{{"id", "a"}, {"text", "A"}, {"handler", "__CHANNEL__:90"}},
                                    {{"id", "b"}, {"text", "B"}, {"handler", "__CHANNEL__:90"}}});
  Json menu = value("new", {{"kind", "Menu"}, {"options", {{"items", entries}}}});
  EXPECT_EQ(value("set_as_window_menu", {{"rid", rid_of(menu)}}).size(), 2u);
  // "a" again, in a menu of its own: its id now goes to the same channel.
  value("new", {{"kind", "MenuItem"},
                {"options", {{"id", "a"}, {"text", "A2"}}},
                {"handler", "__CHANNEL__:90"}});
  // Flushes what the set-up posted, so that `before` counts it and the comparison below sees the
  // four activations alone.
  platform_.run_pending();
  const std::size_t before = platform_.webview(view_)->evaluated.size();
  for (const char* id : {"a", "b", "b", "a"})
    ASSERT_TRUE(platform_.activate_menu_item(id, window_));
  platform_.run_pending();
  const auto& scripts = platform_.webview(view_)->evaluated;
  const std::vector<std::string> got(scripts.begin() + static_cast<std::ptrdiff_t>(before),
                                     scripts.end());
  // The numbers run 0 to 3 across both items. Had the second "a" opened a channel of its own, its
  // messages would start again at 0. Comparing whole lists also shows that no end message or
  // duplicate slipped in between.
  const std::vector<std::string> want = {
      channel_json_script(90, R"("a")", 0), channel_json_script(90, R"("b")", 1),
      channel_json_script(90, R"("b")", 2), channel_json_script(90, R"("a")", 3)};
  EXPECT_EQ(got, want);
}

TEST_F(MenuTest, AppMenuReplacesTheStandardOneAndPopupAnswersWhenClosed) {
  Json menu = value("new", {{"kind", "Menu"},
                            {"options", {{"items", Json::array({{{"id", "x"}, {"text", "X"}}})}}}});
  Json old = value("set_as_app_menu", {{"rid", rid_of(menu)}});
  EXPECT_EQ(old.size(), 2u);  // the standard menu of start-up
  // The replaced menu comes back as a usable handle, so it can be installed again. That call in
  // turn answers the menu made above, recognised by its id, and the six standard menus are back in
  // the bar.
  Json back = value("set_as_app_menu", {{"rid", rid_of(old)}});
  EXPECT_EQ(back.at(1), menu.at(1));
  EXPECT_EQ(platform_.menu_bar()->menus.size(), 6u);
  // popup shows the menu at the point and answers once it closes, after the chosen item ran.
  std::string answer;
  bool done = false;
  // Uses start rather than call, because the answer comes when the menu closes and the test has to
  // close it; call would wait in vain.
  start("popup",
        {{"rid", rid_of(menu)}, {"kind", "Menu"}, {"at", {{"Logical", {{"x", 10.5}, {"y", 20}}}}}},
        answer, done);
  for (int i = 0; i < 400 && platform_.popups().empty(); ++i) {
    platform_.run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(platform_.popups().size(), 1u);
  EXPECT_EQ(platform_.popups()[0].at, (std::optional<std::pair<double, double>>{{10.5, 20.0}}));
  EXPECT_FALSE(answered(done));
  // No item id is passed, so nothing is chosen. The answer is expected as soon as close_popup
  // returns, without another run_pending.
  ASSERT_TRUE(platform_.close_popup());  // dismissed, as with Escape
  EXPECT_TRUE(answered(done));
  EXPECT_EQ(answer, "null");
  EXPECT_EQ(call("popup", {{"rid", rid_of(menu)}, {"kind", "MenuItem"}}),
            "error: unexpected menu item kind");
  // This command takes no kind, and the rid of a Menu counts as absent here, in the same way as a
  // rid of the wrong kind does for is_checked.
  EXPECT_EQ(call("set_as_windows_menu_for_nsapp", {{"rid", rid_of(menu)}}),
            "error: The resource id " + std::to_string(rid_of(menu)) + " is invalid.");
}

// Scripts evaluated in the web view since `from`.
std::vector<std::string> since(const platform::HeadlessPlatform& p, platform::WebViewId view,
                               std::size_t from) {
  // `from` must be a size read earlier from this same list; a larger value would put the start
  // past the end.
  const auto& all = p.webview(view)->evaluated;
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// A reload: the old document's item channels end with it (no message, no end message reaches
// the new one), its handles are released, and the new document's channels start afresh, even
// under the same callback id.
TEST_F(MenuTest, ItemChannelsAndHandlesGoWithTheirDocument) {
  // The items share callback 77 on purpose: the menu made after the reload then uses the number
  // the old document used, which shows that a channel is tied to its document and not to its
  // number alone.
  const auto item = [](const char* id) {
    return Json{{"id", id}, {"text", id}, {"handler", "__CHANNEL__:77"}};
  };
  Json menu = value("new", {{"kind", "Menu"}, {"options", {{"items", Json::array({item("go")})}}}});
  value("set_as_window_menu", {{"rid", rid_of(menu)}});
  ASSERT_TRUE(platform_.activate_menu_item("go", window_));
  platform_.run_pending();
  EXPECT_EQ(platform_.webview(view_)->evaluated.back(), channel_json_script(77, R"("go")", 0));

  platform_.navigate(view_, "https://front.test/tool/index.html");
  platform_.run_pending();
  const std::size_t before = platform_.webview(view_)->evaluated.size();
  // The bar belongs to the window and outlives the page, so the choice still succeeds. What has
  // ended is the channel, which is why no script follows.
  ASSERT_TRUE(platform_.activate_menu_item("go", window_));  // still in the bar
  platform_.run_pending();
  EXPECT_EQ(since(platform_, view_, before), std::vector<std::string>{});
  EXPECT_EQ(call("items", {{"rid", rid_of(menu)}, {"kind", "Menu"}}),
            "error: The resource id " + std::to_string(rid_of(menu)) + " is invalid.");

  Json next =
      value("new", {{"kind", "Menu"}, {"options", {{"items", Json::array({item("again")})}}}});
  value("set_as_window_menu", {{"rid", rid_of(next)}});
  ASSERT_TRUE(platform_.activate_menu_item("again", window_));
  platform_.run_pending();
  // Still counted from the same `before`, so this also proves that nothing from the old document
  // arrived in the meantime. The index is 0 again because the channel is new.
  EXPECT_EQ(since(platform_, view_, before),
            std::vector<std::string>{channel_json_script(77, R"("again")", 0)});
}

// A context menu shown for a page that goes is closed and answered as a menu closed without a
// choice; one asked for by a page that went before it could show (a call routed before a reload
// whose turn on the main thread comes after it) never shows.
TEST_F(MenuTest, APopupGoesWithItsPage) {
  Json menu = value("new", {{"kind", "Menu"},
                            {"options", {{"items", Json::array({{{"id", "x"}, {"text", "X"}}})}}}});
  std::string answer;
  bool done = false;
  start("popup", {{"rid", rid_of(menu)}, {"kind", "Menu"}}, answer, done);
  for (int i = 0; i < 400 && platform_.popups().empty(); ++i) {
    platform_.run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(platform_.popups().size(), 1u);
  EXPECT_EQ(platform_.popups()[0].page, view_);
  // The popup must be gone and its command answered when this returns; the checks below run no
  // pending work first.
  platform_.end_web_process(view_);
  EXPECT_TRUE(platform_.popups().empty());
  EXPECT_TRUE(answered(done));
  EXPECT_EQ(answer, "null");

  platform_.navigate(view_, "https://front.test/tool/index.html");
  Json again = value("new", {{"kind", "Menu"}});
  std::string late;
  bool late_done = false;
  // The last argument is one less than the number of the document now shown, which makes the call
  // look as if it came from the page before the navigation.
  start("popup", {{"rid", rid_of(again)}, {"kind", "Menu"}}, late, late_done,
        shell_->document_of(view_) - 1);
  // Waits for the answer and not for a popup, because a popup is exactly what must not appear.
  for (int i = 0; i < 400 && !answered(late_done); ++i) {
    platform_.run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(late, "null");
  EXPECT_TRUE(platform_.popups().empty());
}

TEST(MenuModel, Accelerators) {
  // "+" is both separator and key: alone, or as the last sign of "Ctrl++", it counts as the key.
  for (const char* ok :
       {"CmdOrCtrl+S", "Shift+Cmd+Z", "Option+Cmd+H", "Ctrl+Plus", "F12", "Alt+F4", "+", "Ctrl++"})
    EXPECT_TRUE(menu::check_accelerator(ok)) << ok;
  // Rejected are an empty text, a modifier with no key after it, an unknown modifier, a function
  // key number beyond those accepted, and modifiers alone.
  for (const char* bad : {"", "Ctrl+", "Hyper+S", "Ctrl+F25", "Ctrl+Shift"})
    EXPECT_FALSE(menu::check_accelerator(bad)) << bad;
}

TEST(MenuModel, NativeIconsMapToThemeNames) {
  EXPECT_EQ(menu::theme_icon_name("Folder"), "folder");
  EXPECT_TRUE(menu::is_native_icon("UserGuest"));
  EXPECT_FALSE(menu::is_native_icon("folder"));
}

// What a chosen standard item does is the shell's decision, the same on every platform: each
// row chooses one item of the bar in the window "main" (beside it the window "other") and shows
// what the windows and the web view have become.
TEST_F(MenuTest, StandardItemsDoWhatTheShellDecides) {
  using platform::MenuAction;
  const auto other = test::open_window_with_view(platform_, *shell_, "other").window;
  // The rows build on one another, so their order matters: Hide minimizes both windows and ShowAll
  // brings them back, the full-screen and zoom rows come in pairs that undo themselves, and edits
  // pile up. CloseWindow stands last because the items are chosen in "main", which is gone
  // afterwards.
  const std::pair<MenuAction, std::string> actions[] = {
      {MenuAction::Minimize, "main:min other: edits: about:0"},
      {MenuAction::Hide, "main:min other:min edits: about:0"},
      {MenuAction::ShowAll, "main: other: edits: about:0"},
      {MenuAction::ToggleFullScreen, "main:full other: edits: about:0"},
      {MenuAction::ToggleFullScreen, "main: other: edits: about:0"},
      {MenuAction::Zoom, "main:max other: edits: about:0"},
      {MenuAction::Zoom, "main: other: edits: about:0"},
      {MenuAction::Undo, "main: other: edits:Undo about:0"},
      {MenuAction::Redo, "main: other: edits:Undo,Redo about:0"},
      {MenuAction::Cut, "main: other: edits:Undo,Redo,Cut about:0"},
      {MenuAction::Copy, "main: other: edits:Undo,Redo,Cut,Copy about:0"},
      {MenuAction::Paste, "main: other: edits:Undo,Redo,Cut,Copy,Paste about:0"},
      {MenuAction::SelectAll, "main: other: edits:Undo,Redo,Cut,Copy,Paste,SelectAll about:0"},
      {MenuAction::None, "main: other: edits:Undo,Redo,Cut,Copy,Paste,SelectAll about:0"},
      {MenuAction::Services, "main: other: edits:Undo,Redo,Cut,Copy,Paste,SelectAll about:0"},
      {MenuAction::HideOthers, "main: other: edits:Undo,Redo,Cut,Copy,Paste,SelectAll about:0"},
      {MenuAction::About, "main: other: edits:Undo,Redo,Cut,Copy,Paste,SelectAll about:1"},
      {MenuAction::CloseWindow,
       "main:closed other: edits:Undo,Redo,Cut,Copy,Paste,SelectAll about:1"},
  };
  auto state = [&] {
    // A closed window still has a record to read, so `alive` is tested first and its other flags
    // are left out.
    auto window = [&](const char* label, platform::WindowId id) {
      const auto* w = platform_.window(id);
      std::string out = std::string(label) + ":";
      if (!w->alive) return out + "closed";
      if (w->minimized) out += "min";
      if (w->fullscreen) out += "full";
      if (w->maximized) out += "max";
      return out;
    };
    std::string edits;
    for (const auto& e : platform_.webview(view_)->editing) edits += (edits.empty() ? "" : ",") + e;
    return window("main", window_) + " " + window("other", other) + " edits:" + edits +
           " about:" + (platform_.about_shown() ? "1" : "0");
  };
  platform::MenuDesc bar;
  platform::MenuItemDesc top{"top", "Top", "", MenuAction::None, false, true, {}, true};
  // Ids come from the row number and not from the action, since ToggleFullScreen and Zoom occur
  // twice and each needs an item of its own. Item "item3" therefore belongs to row 3.
  for (std::size_t i = 0; i < std::size(actions); ++i)
    top.submenu.push_back({"item" + std::to_string(i), "Item", "", actions[i].first});
  bar.menus.push_back(top);
  platform_.set_window_menu_bar(window_, bar);
  for (std::size_t i = 0; i < std::size(actions); ++i) {
    EXPECT_TRUE(platform_.activate_menu_item("item" + std::to_string(i), window_)) << i;
    EXPECT_EQ(state(), actions[i].second) << i;
  }
  EXPECT_FALSE(platform_.quit_requested());
  // `bar` holds its own copy of `top`, so this change reaches nothing installed until the next
  // line sets a new bar. It goes on "other", as "main" has been closed by the last row.
  top.submenu.back().action = MenuAction::Quit;
  platform_.set_window_menu_bar(other, platform::MenuDesc{{top}, {}});
  EXPECT_TRUE(platform_.activate_menu_item(top.submenu.back().id, other));
  EXPECT_TRUE(platform_.quit_requested());
}

}  // namespace
}  // namespace orvel
