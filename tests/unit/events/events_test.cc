// Events: the name rule, targets and their selection, the event commands through the bridge,
// the shell's window events and the close request.
#include <gtest/gtest.h>

#include <regex>

#include "shell/events/emit.h"
#include "shell/events/event_args.h"
#include "shell/events/page_channel.h"
#include "shell/events/pending_channel_data.h"
#include "shell/events/window_events.h"
#include "tests/unit/events/events_fixture.h"

namespace orvel::test {
namespace {

using platform::WindowEvent;

// Any and App carry no label, so theirs stays empty.
EventTarget target(TargetKind kind, std::string label = "") { return {kind, std::move(label)}; }

// Sharing a label is not enough to be selected: an emission to Window "main" passes over
// WebviewWindow "main". Only Any and AnyLabel reach across kinds, on either side of the pair.
TEST(EventTargetTest, SelectionTable) {
  using K = TargetKind;
  struct Case {
    EventTarget emitted;
    EventTarget listener;
    bool selected;
  };
  const Case cases[] = {
      // Listeners for Any hear everything; an emission to Any reaches everyone.
      {target(K::App), target(K::Any), true},
      {target(K::Window, "main"), target(K::Any), true},
      {target(K::Any), target(K::WebviewWindow, "x"), true},
      {target(K::Any), target(K::App), true},
      // AnyLabel L: every labelled kind with L.
      {target(K::AnyLabel, "main"), target(K::AnyLabel, "main"), true},
      {target(K::AnyLabel, "main"), target(K::Window, "main"), true},
      {target(K::AnyLabel, "main"), target(K::Webview, "main"), true},
      {target(K::AnyLabel, "main"), target(K::WebviewWindow, "main"), true},
      {target(K::AnyLabel, "main"), target(K::Window, "other"), false},
      {target(K::AnyLabel, "main"), target(K::App), false},
      // App: App only.
      {target(K::App), target(K::App), true},
      {target(K::App), target(K::Window, "main"), false},
      {target(K::App), target(K::AnyLabel, "main"), false},
      // Window L: AnyLabel and Window with L.
      {target(K::Window, "main"), target(K::AnyLabel, "main"), true},
      {target(K::Window, "main"), target(K::Window, "main"), true},
      {target(K::Window, "main"), target(K::WebviewWindow, "main"), false},
      {target(K::Window, "main"), target(K::Webview, "main"), false},
      {target(K::Window, "main"), target(K::App), false},
      {target(K::Window, "main"), target(K::Window, "other"), false},
      // Webview L: AnyLabel and Webview with L.
      {target(K::Webview, "main"), target(K::AnyLabel, "main"), true},
      {target(K::Webview, "main"), target(K::Webview, "main"), true},
      {target(K::Webview, "main"), target(K::Window, "main"), false},
      {target(K::Webview, "main"), target(K::AnyLabel, "x"), false},
      // WebviewWindow L: AnyLabel and WebviewWindow with L.
      {target(K::WebviewWindow, "main"), target(K::AnyLabel, "main"), true},
      {target(K::WebviewWindow, "main"), target(K::WebviewWindow, "main"), true},
      {target(K::WebviewWindow, "main"), target(K::Window, "main"), false},
      {target(K::WebviewWindow, "main"), target(K::WebviewWindow, "x"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(target_json(c.emitted) + " -> " + target_json(c.listener));
    EXPECT_EQ(selects(c.emitted, c.listener), c.selected);
  }
  EXPECT_EQ(target_json(target(K::Window, "main")), R"({"kind":"Window","label":"main"})");
  // A kind without a label leaves the field out and does not write an empty one.
  EXPECT_EQ(target_json(target(K::App)), R"({"kind":"App"})");
}

TEST(EventNameTest, LettersDigitsAndFourMarks) {
  // Letters and digits are judged by Unicode category, so other scripts and number forms such as ½
  // pass, while a dot, blanks and an emoji do not. The empty name passes because it holds no
  // character that breaks the rule. Bytes that are not UTF-8 cannot be judged and fail.
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"a-b/c:d_e9", true},
      {"orvel://resize", true},
      {"ünïcödé", true},
      {"日本語", true},
      {"٣", true} /* Nd */,
      {"Ⅻ", true} /* Nl */,
      {"½", true} /* No */,
      {"a b", false},
      {"a.b", false},
      {"💡", false},
      {"a\tb", false},
      {"\xff", false} /* not UTF-8 */,
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_event_name(name), valid) << name;
}

TEST(EventArgsTest, TargetForms) {
  // The second column holds either the target written back as JSON or the error text. App drops a
  // label it is given, while Window insists on one.
  const std::pair<Json, std::string> cases[] = {
      {Json{{"kind", "Any"}}, R"({"kind":"Any"})"},
      {Json{{"kind", "App"}, {"label", "ignored"}}, R"({"kind":"App"})"},
      {Json{{"kind", "Window"}, {"label", "main"}}, R"({"kind":"Window","label":"main"})"},
      {Json{{"kind", "Window"}}, "missing field `label`"},
      {Json{{"kind", "Windows"}, {"label", "main"}},
       "unknown variant `Windows`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
       "`Webview`, `WebviewWindow`"},
      {Json{{"label", "main"}}, "missing field `kind`"},
      {Json("Any"), "invalid type: string \"Any\", expected internally tagged enum EventTarget"},
  };
  for (const auto& [value, expect] : cases) {
    auto r = ArgTraits<EventTarget>::from(value);
    EXPECT_EQ(r ? target_json(*r) : r.error(), expect) << value.dump();
  }
}

// Drives the event commands as a page would, with JSON calls through the bridge, and reads the
// effect from the evaluated scripts and the shell's listener table. A test notes scripts().size()
// before it acts and passes that to delivered(), so earlier deliveries do not count.
class EventCommandsTest : public EventsTest {
 protected:
  std::shared_ptr<platform::HeadlessSchemeRequest> listen(const std::string& event,
                                                          const std::string& target_json,
                                                          int handler = 5) {
    // The target goes into the body as raw JSON text, while dump() quotes and escapes the event
    // name.
    return call("plugin:event|listen", R"({"event":)" + Json(event).dump() + R"(,"target":)" +
                                           target_json + R"(,"handler":)" +
                                           std::to_string(handler) + "}");
  }
  std::uint32_t listen_id(const std::string& event, const std::string& target_json) {
    auto r = listen(event, target_json);
    EXPECT_EQ(r->response_header("Orvel-Response"), "ok") << r->response_text();
    // An error answer is a quoted string, so stoul throws on it, but only after the check above
    // has printed the text.
    return static_cast<std::uint32_t>(std::stoul(r->response_text()));
  }
  // The ids named by the delivery scripts evaluated since `from`, for the event.
  std::vector<std::string> delivered(std::size_t from, const std::string& event) {
    std::vector<std::string> out;
    // The head ends with the closing quote of the event name, so a search for "u" does not also
    // find an event whose name merely starts with u.
    const std::string head =
        "window.__internal_unstable_listeners_function_id__({\"event\":" + Json(event).dump();
    for (std::size_t i = from; i < scripts().size(); ++i)
      if (auto call = page_call(scripts()[i]); call.starts_with(head)) out.push_back(call);
    return out;
  }
};

TEST_F(EventCommandsTest, ListenRegistersInThePageAndAnswersConsecutiveIds) {
  const auto first = listen_id("a", R"({"kind":"Any"})");
  const auto second = listen_id("a", R"({"kind":"Window","label":"main"})");
  EXPECT_EQ(second, first + 1);
  // Listeners are filed under the web view's label and the event name, in the order they were
  // added. Their targets play no part in this lookup.
  EXPECT_EQ(shell_->listeners().ids("main", "a"), (std::vector<std::uint32_t>{first, second}));
  // The newest script is the second listener's registration. It must carry that listener's id,
  // target and page handler, which is 5 by default.
  const std::string& script = scripts().back();
  EXPECT_NE(script.find("const event = \"a\";"), std::string::npos) << script;
  EXPECT_NE(script.find("\"" + std::to_string(second) + "\""), std::string::npos);
  EXPECT_NE(script.find(R"(target: {"kind":"Window","label":"main"}, handlerId: 5)"),
            std::string::npos)
      << script;
}

TEST_F(EventCommandsTest, BadArgumentsRegisterAndEmitNothing) {
  // The commands' wording of the name rule. emit_event, called directly, reports the same rule in
  // other words.
  const std::string rule =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  struct Case {
    std::string key;
    std::string body;
    std::string error;
  };
  // Each row has one bad argument and the rest are good, so the error has to name that argument
  // and its command.
  const Case cases[] = {
      {"plugin:event|listen", R"({"event":"a b","target":{"kind":"Any"},"handler":1})",
       "invalid args `event` for command `listen`: " + rule},
      {"plugin:event|listen", R"({"event":"a","target":{"kind":"Nope"},"handler":1})",
       "invalid args `target` for command `listen`: unknown variant `Nope`, expected one of "
       "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"plugin:event|listen", R"({"event":"a","target":{"kind":"Webview"},"handler":1})",
       "invalid args `target` for command `listen`: missing field `label`"},
      {"plugin:event|listen", R"({"event":"a","target":{"kind":"Any"},"handler":"1"})",
       "invalid args `handler` for command `listen`: invalid type: string \"1\", expected u32"},
      {"plugin:event|emit", R"({"event":"a.b"})",
       "invalid args `event` for command `emit`: " + rule},
      {"plugin:event|emit_to", R"({"target":{"kind":"App"},"event":"a b"})",
       "invalid args `event` for command `emit_to`: " + rule},
      {"plugin:event|unlisten", R"({"event":"a!","eventId":1})",
       "invalid args `event` for command `unlisten`: " + rule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // An unchanged script count shows that the page saw neither a registration nor a delivery.
    const auto before = scripts().size();
    EXPECT_EQ(answer(call(c.key, c.body)), "error " + Json(c.error).dump());
    EXPECT_EQ(scripts().size(), before);
  }
  // Three of the rows pair the valid name "a" with a bad target or handler; a registration made
  // before all arguments were checked would turn up here.
  EXPECT_TRUE(shell_->listeners().ids("main", "a").empty());
}

// Five listeners of one event differ only in their target, so the ids in the delivery script show
// which targets were selected. They stand in the order of registration.
TEST_F(EventCommandsTest, EmitToReachesTheListenersTheTableSelects) {
  const auto any = listen_id("e", R"({"kind":"Any"})");
  const auto window = listen_id("e", R"({"kind":"Window","label":"main"})");
  const auto any_label = listen_id("e", R"({"kind":"AnyLabel","label":"main"})");
  const auto webview_window = listen_id("e", R"({"kind":"WebviewWindow","label":"main"})");
  const auto app = listen_id("e", R"({"kind":"App"})");
  // Builds the end of a delivery script: ids 3 and 4 give `[3,4])`. The size is 1 while only the
  // bracket is there, which keeps a comma from going before the first id.
  auto ids = [](std::initializer_list<std::uint32_t> l) {
    std::string out = "[";
    for (auto id : l) out += (out.size() > 1 ? "," : "") + std::to_string(id);
    return out + "])";
  };
  struct Case {
    std::string key;
    std::string body;
    std::string expect;  // the delivery script
  };
  const std::string head = R"(window.__internal_unstable_listeners_function_id__({"event":"e",)";
  // The first row emits to Window "main" and reaches the Any, Window and AnyLabel listeners, but
  // not WebviewWindow or App. A payload that is left out arrives as null, and a plain emit reaches
  // the same five as an emission to Any.
  const Case cases[] = {
      {"plugin:event|emit_to",
       R"({"target":{"kind":"Window","label":"main"},"event":"e","payload":1})",
       head + R"("payload":1}, )" + ids({any, window, any_label})},
      {"plugin:event|emit_to", R"({"target":{"kind":"App"},"event":"e"})",
       head + R"("payload":null}, )" + ids({any, app})},
      {"plugin:event|emit_to", R"({"target":{"kind":"AnyLabel","label":"main"},"event":"e"})",
       head + R"("payload":null}, )" + ids({any, window, any_label, webview_window})},
      {"plugin:event|emit_to", R"({"target":{"kind":"Any"},"event":"e","payload":{"k":[1]}})",
       head + R"("payload":{"k":[1]}}, )" + ids({any, window, any_label, webview_window, app})},
      {"plugin:event|emit", R"({"event":"e","payload":"x"})",
       head + R"("payload":"x"}, )" + ids({any, window, any_label, webview_window, app})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto before = scripts().size();
    EXPECT_EQ(answer(call(c.key, c.body)), "ok null");
    // One script names all the selected listeners of the web view; they do not get one each.
    EXPECT_EQ(delivered(before, "e"), std::vector<std::string>{c.expect});
  }
  // Nobody listens to "other": nothing is evaluated.
  const auto before = scripts().size();
  EXPECT_EQ(answer(call("plugin:event|emit", R"({"event":"other"})")), "ok null");
  EXPECT_EQ(scripts().size(), before);
}

TEST_F(EventCommandsTest, UnlistenStopsDelivery) {
  // The two listeners have the same event and target, so only the id can tell which one to remove.
  const auto a = listen_id("u", R"({"kind":"Any"})");
  const auto b = listen_id("u", R"({"kind":"Any"})");
  EXPECT_EQ(
      answer(call("plugin:event|unlisten", R"({"event":"u","eventId":)" + std::to_string(a) + "}")),
      "ok null");
  auto before = scripts().size();
  EXPECT_EQ(answer(call("plugin:event|emit", R"({"event":"u"})")), "ok null");
  // Stops the test here if nothing was delivered, because the next line indexes the result.
  ASSERT_EQ(delivered(before, "u").size(), 1u);
  EXPECT_TRUE(delivered(before, "u")[0].ends_with("[" + std::to_string(b) + "])"));
  call("plugin:event|unlisten", R"({"event":"u","eventId":)" + std::to_string(b) + "}");
  EXPECT_TRUE(shell_->listeners().ids("main", "u").empty());
  // Counted after the unlisten call, so a script that call may evaluate is not taken for a
  // delivery.
  before = scripts().size();
  EXPECT_EQ(answer(call("plugin:event|emit", R"({"event":"u"})")), "ok null");
  EXPECT_EQ(scripts().size(), before);
}

TEST_F(EventCommandsTest, ListenersOfAnotherWebViewGetTheirOwnDelivery) {
  const auto other = add_view("other");
  const auto mine = listen_id("m", R"({"kind":"Any"})");
  auto r = call("plugin:event|listen", R"({"event":"m","target":{"kind":"Any"},"handler":1})", {},
                other);
  // Only the window "main" is granted the event commands.
  EXPECT_EQ(answer(r), "error \"Command plugin:event|listen not allowed by ACL\"");
  // The command is refused for this view, so the listener goes straight into the table under the
  // view's label. The number 999 makes it easy to recognise in the script.
  shell_->listeners().add("other", "m", Listener{999, EventTarget::any()});
  const auto before = scripts().size();
  const auto before_other = scripts(other).size();
  EXPECT_EQ(answer(call("plugin:event|emit", R"({"event":"m"})")), "ok null");
  // Each web view's script names only its own listeners, although both belong to the same event
  // and the same target kind.
  EXPECT_TRUE(delivered(before, "m")[0].ends_with("[" + std::to_string(mine) + "])"));
  ASSERT_EQ(scripts(other).size(), before_other + 1);
  EXPECT_TRUE(page_call(scripts(other).back()).ends_with("[999])"));
}

TEST_F(EventCommandsTest, EmissionFailsOnceAWebViewWithListenersHasGone) {
  // No open web view has this label, which leaves the table as it would be if a view had gone and
  // its listener had stayed behind.
  shell_->listeners().add("gone", "g", Listener{1, EventTarget::any()});
  EXPECT_EQ(answer(call("plugin:event|emit", R"({"event":"g"})")),
            "error " + Json(std::string(kWebviewGoneText)).dump());
  EXPECT_FALSE(emit_event(*shell_, EventTarget::any(), "bad name", nullptr));
  // Called without the bridge, so the error is plain text and not a JSON string. It ends with the
  // refused name.
  EXPECT_EQ(emit_event(*shell_, EventTarget::any(), "bad name", nullptr).error(),
            "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
}

TEST_F(EventCommandsTest, WindowEventsReachTheWindowsListeners) {
  // Any, and Window or WebviewWindow with the window's label; not App, AnyLabel or other labels.
  const auto any = listen_id("orvel://resize", R"({"kind":"Any"})");
  // The ids of the listeners that must not hear the event are thrown away: the exact comparison of
  // the delivery script below would show them.
  listen_id("orvel://resize", R"({"kind":"App"})");
  const auto window = listen_id("orvel://resize", R"({"kind":"Window","label":"main"})");
  listen_id("orvel://resize", R"({"kind":"AnyLabel","label":"main"})");
  const auto webview_window =
      listen_id("orvel://resize", R"({"kind":"WebviewWindow","label":"main"})");
  listen_id("orvel://resize", R"({"kind":"Window","label":"other"})");
  platform::Callbacks callbacks;
  // Passes the platform's window events on to the shell, which is the path this test is about.
  callbacks.on_window_event = [this](platform::WindowId w, const WindowEvent& e) {
    emit_window_event(*shell_, w, e);
  };
  platform_.set_callbacks(std::move(callbacks));
  // The kind is left at its default, which is a resize.
  WindowEvent e;
  e.width = 1600;
  e.height = 900;
  const auto before = scripts().size();
  // The delivery is looked for right after this with no queue run in between, so it has to be
  // evaluated within the report itself.
  platform_.report_window_event(window_, e);
  ASSERT_EQ(delivered(before, "orvel://resize").size(), 1u);
  EXPECT_EQ(delivered(before, "orvel://resize")[0],
            R"(window.__internal_unstable_listeners_function_id__({"event":"orvel://resize",)"
            R"("payload":{"height":900,"width":1600}}, [)" +
                std::to_string(any) + "," + std::to_string(window) + "," +
                std::to_string(webview_window) + "])");

  // The values after the kind are width, height, x, y, scale factor and dark. Those left out keep
  // their defaults, so a bare ThemeChanged means the light theme. The table checks the message
  // alone, without delivering it.
  const std::pair<WindowEvent, std::string> messages[] = {
      {{WindowEvent::Kind::Moved, 0, 0, -5, 7}, R"(orvel://move {"x":-5,"y":7})"},
      {{WindowEvent::Kind::Focused}, "orvel://focus null"},
      {{WindowEvent::Kind::Blurred}, "orvel://blur null"},
      {{WindowEvent::Kind::ScaleChanged, 10, 20, 0, 0, 2.0},
       R"(orvel://scale-change {"scaleFactor":2.0,"size":{"height":20,"width":10}})"},
      {{WindowEvent::Kind::ThemeChanged, 0, 0, 0, 0, 1, true}, R"(orvel://theme-changed "dark")"},
      {{WindowEvent::Kind::ThemeChanged}, R"(orvel://theme-changed "light")"},
  };
  for (const auto& [event, expect] : messages) {
    auto m = window_event_message(event);
    EXPECT_EQ(m.event + " " + m.payload.dump(), expect);
  }
}

// Connects the two steps of closing: the request, which a listener can hold up, and the notice of
// destruction, which makes the shell drop its record of the window.
class CloseTest : public EventCommandsTest {
 protected:
  CloseTest() {
    platform::Callbacks callbacks;
    callbacks.on_close_requested = [this](platform::WindowId w) { request_close(*shell_, w); };
    callbacks.on_window_destroyed = [this](platform::WindowId w) { window_destroyed(*shell_, w); };
    platform_.set_callbacks(std::move(callbacks));
  }
};

TEST_F(CloseTest, ALabelledWindowListenerHoldsTheWindowOpen) {
  struct Case {
    std::string target;
    bool held;
  };
  // The rows share one window, so the row that lets it close has to stay last. A listener for Any
  // is told of the request like the others but does not hold the window open.
  const Case cases[] = {{R"({"kind":"Window","label":"main"})", true},
                        {R"({"kind":"WebviewWindow","label":"main"})", true},
                        {R"({"kind":"Any"})", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto id = listen_id("orvel://close-requested", c.target);
    const auto before = scripts().size();
    platform_.close_window(window_);
    ASSERT_EQ(delivered(before, "orvel://close-requested").size(), 1u);
    EXPECT_TRUE(delivered(before, "orvel://close-requested")[0].ends_with(
        "\"payload\":null}, [" + std::to_string(id) + "])"));
    // A held window stays alive until something else closes it; the shell only delivers the event
    // and leaves the rest to the page.
    EXPECT_EQ(platform_.window(window_)->alive, c.held);
    // Removes the listener so that the next row meets only its own. After the last row the window
    // has closed, and the answer to this call is not looked at.
    call("plugin:event|unlisten",
         R"({"event":"orvel://close-requested","eventId":)" + std::to_string(id) + "}");
  }
  // Once destroyed, the window is gone from the shell's records too, and not merely marked dead by
  // the platform.
  EXPECT_EQ(shell_->window(window_), nullptr);
}

TEST_F(CloseTest, AnEarlierDocumentsListenerNoLongerHoldsTheWindow) {
  const auto old_id = listen_id("orvel://close-requested", R"({"kind":"Window","label":"main"})");
  // Ending the document does not empty the listener table: the old id is still named in the
  // delivery. It only stops counting as a reason to keep the window.
  document_ended(*shell_, view_);
  const auto before = scripts().size();
  platform_.close_window(window_);
  // Still named (the new document skips it), but the window closes.
  ASSERT_EQ(delivered(before, "orvel://close-requested").size(), 1u);
  EXPECT_TRUE(delivered(before, "orvel://close-requested")[0].ends_with(
      "[" + std::to_string(old_id) + "])"));
  EXPECT_FALSE(platform_.window(window_)->alive);
}

// With nobody to ask, the request leads straight to destruction, and both the platform and the
// shell have to show it.
TEST_F(CloseTest, WithoutListenersTheWindowCloses) {
  platform_.close_window(window_);
  EXPECT_FALSE(platform_.window(window_)->alive);
  EXPECT_EQ(shell_->window(window_), nullptr);
}

TEST_F(EventCommandsTest, ListenInAWebViewThatHasGoneRegistersNothing) {
  // The id 999 belongs to no open web view. The same call is made again to read its error, so two
  // refusals in a row must leave the table as it was.
  EXPECT_FALSE(register_listener(*shell_, 999, "x", 1, EventTarget::any(), 1));
  EXPECT_EQ(register_listener(*shell_, 999, "x", 1, EventTarget::any(), 1).error(),
            kWebviewGoneText);
  EXPECT_TRUE(shell_->listeners().ids("main", "x").empty());
}

TEST_F(EventCommandsTest, ANewDocumentDropsTheDataParkedForTheOldOne) {
  platform::Callbacks callbacks;
  // Lets navigation reach the shell: the platform reports the end of the old document, and
  // document_ended then drops what was parked for it.
  callbacks.on_document_ended = [this](platform::WebViewId v) { document_ended(*shell_, v); };
  platform_.set_callbacks(std::move(callbacks));
  PageChannel channel(shell_, view_, 3);
  // The text is above the 8192-byte limit for inline JSON, so the body is parked and the script
  // carries only its id.
  ASSERT_TRUE(channel.send(Json(std::string(9000, 'x'))));
  platform_.run_pending();
  static const std::regex id(R"re('Orvel-Channel-Id': "(\d+)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(scripts().back(), m, id));
  // Copied out at once, because the match points into the script list, which later calls can grow.
  const std::string data_id = m[1];
  // The address is the one already shown: a reload also starts a new document, and data parked for
  // the old one must not reach it.
  platform_.navigate(view_, "https://front.test/tool/index.html");
  EXPECT_EQ(answer(call("plugin:__ORVEL_CHANNEL__|fetch", "null", {{"Orvel-Channel-Id", data_id}})),
            "error \"data not found\"");
}

}  // namespace
}  // namespace orvel::test
