/*
 * Checks which buttons, answers and kinds the dialog rules choose, then the dialog commands run
 * through a headless shell. A command test starts a call, turns the main loop until the platform
 * has an open dialog, answers it in the user's place and reads the call's answer. Paths picked in
 * file dialogs are also looked up in the application's path scope, which is reached without a
 * shell and so is shared by the tests. The last tests wire the document hook and end pages under
 * open or still waiting dialogs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/events/window_events.h"
#include "shell/plugins/dialog/message_rules.h"
#include "shell/plugins/fs/path_scope.h"
#include "shell/plugins/plugins.h"
#include "tests/unit/plugins/plugin_fixture.h"
#include "tests/unit/support/window_with_view.h"

namespace orvel {
namespace {

using platform::DialogKind;
using Labels = std::vector<std::string>;
using Opt = std::optional<std::string>;

// The fallback labels depend on whether the set is custom: confirm uses "OK" when no label is
// given, but "Ok" once the other label is custom.
TEST(DialogRules, ButtonsForTheLabelArguments) {
  struct Case {
    dialog::Buttons buttons;
    Labels labels;
    bool custom;
  };
  const Case cases[] = {
      {dialog::message_buttons(std::nullopt), {"OK"}, false},
      {dialog::message_buttons("Got it"), {"Got it"}, true},
      {dialog::ask_buttons(std::nullopt, std::nullopt), {"Yes", "No"}, false},
      {dialog::ask_buttons("Sure", std::nullopt), {"Sure", "No"}, true},
      {dialog::ask_buttons(std::nullopt, "Nope"), {"Yes", "Nope"}, true},
      {dialog::confirm_buttons(std::nullopt, std::nullopt), {"OK", "Cancel"}, false},
      {dialog::confirm_buttons(std::nullopt, "Stop"), {"Ok", "Stop"}, true},
      {dialog::confirm_buttons("Go", "Stop"), {"Go", "Stop"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.buttons.labels, c.labels);
    EXPECT_EQ(c.buttons.custom, c.custom);
  }
}

// A custom set is judged by label: with "Same" on both buttons, choosing number 1 gives the first
// button's text and so answers true. A number past the last button, such as 7 of two, answers
// false.
TEST(DialogRules, AnswersForTheChosenButton) {
  struct Case {
    dialog::Buttons buttons;
    int chosen;
    bool answer;
  };
  const Case cases[] = {
      {dialog::message_buttons(std::nullopt), 0, true},
      {dialog::message_buttons("Fine"), 0, true},
      {dialog::ask_buttons(std::nullopt, std::nullopt), 0, true},
      {dialog::ask_buttons(std::nullopt, std::nullopt), 1, false},
      {dialog::confirm_buttons(std::nullopt, std::nullopt), 1, false},
      {dialog::confirm_buttons("Go", "Stop"), 0, true},
      {dialog::confirm_buttons("Go", "Stop"), 1, false},
      {dialog::confirm_buttons("Same", "Same"), 1, true},  // the labels are compared
      {dialog::ask_buttons("Yes", std::nullopt), 1, false},
      {dialog::ask_buttons(std::nullopt, std::nullopt), 7, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialog::chosen_answer(c.buttons, c.chosen), c.answer)
        << c.buttons.labels.front() << " " << c.chosen;
  }
}

// The kind is read without regard to case, and an absent, empty or unknown one falls back to Info
// rather than failing.
TEST(DialogRules, Kinds) {
  const std::pair<Opt, DialogKind> cases[] = {
      {std::nullopt, DialogKind::Info}, {"info", DialogKind::Info},
      {"WARNING", DialogKind::Warning}, {"Error", DialogKind::Error},
      {"fatal", DialogKind::Info},      {"", DialogKind::Info},
  };
  for (const auto& [kind, want] : cases) EXPECT_EQ(dialog::dialog_kind(kind), want);
}

class Dialog : public test::PluginTest {
 public:
  void SetUp() override { use(create_dialog_plugin()); }

  // Starts the call and waits until its dialog is shown.
  void show(const std::string& command, Json args) {
    // Counted before the call starts, so a dialog that is already open does not end the wait. When
    // the assertion below fails it leaves only this helper, and the calling test goes on.
    const std::size_t before = platform_.open_dialogs();
    start(command, std::move(args));
    ASSERT_TRUE(pump_until([&] { return platform_.open_dialogs() > before; })) << command;
  }
};

TEST_F(Dialog, MessageDialogsShowTheirButtonsAndAnswer) {
  show("message", {{"message", "Saved."}});
  const auto& shown = platform_.message_dialogs().back();
  EXPECT_EQ(shown.title, "沃恩剪映小助手");  // no title: the application's name
  EXPECT_EQ(shown.message, "Saved.");
  EXPECT_EQ(shown.kind, DialogKind::Info);
  EXPECT_EQ(shown.buttons, Labels{"OK"});
  EXPECT_EQ(shown.parent, window_);
  EXPECT_FALSE(answered());  // the user has not chosen yet
  ASSERT_TRUE(platform_.answer_message_dialog(0));
  EXPECT_EQ(answer()->value, true);

  show("ask", {{"message", "Go on?"}, {"title", "Question"}, {"kind", "Warning"}});
  EXPECT_EQ(platform_.message_dialogs().back().buttons, (Labels{"Yes", "No"}));
  EXPECT_EQ(platform_.message_dialogs().back().title, "Question");
  EXPECT_EQ(platform_.message_dialogs().back().kind, DialogKind::Warning);
  ASSERT_TRUE(platform_.answer_message_dialog(1));
  EXPECT_EQ(answer()->value, false);

  show("confirm", {{"message", "Delete?"}, {"cancelButtonLabel", "Keep"}, {"kind", "error"}});
  EXPECT_EQ(platform_.message_dialogs().back().buttons, (Labels{"Ok", "Keep"}));
  EXPECT_EQ(platform_.message_dialogs().back().kind, DialogKind::Error);
  ASSERT_TRUE(platform_.answer_message_dialog(0));
  EXPECT_EQ(answer()->value, true);
}

TEST_F(Dialog, ArgumentErrorsComeBeforeAnyDialog) {
  EXPECT_EQ(call("ask", Json::object()).value,
            "invalid args `message` for command `ask`: command ask missing required key message");
  EXPECT_EQ(call("confirm", {{"message", "m"}, {"okButtonLabel", 3}}).value,
            "invalid args `okButtonLabel` for command `confirm`: invalid type: integer `3`, "
            "expected a string");
  // The wrong type sits inside the options object, and the error names the whole argument
  // `options`, not the member `multiple`.
  EXPECT_EQ(call("open", {{"options", {{"multiple", "yes"}}}}).value,
            "invalid args `options` for command `open`: invalid type: string \"yes\", expected a "
            "boolean");
  EXPECT_EQ(platform_.open_dialogs(), 0u);
}

// A fresh folder with a file, a sub-folder and a file in it.
std::filesystem::path make_tree(const std::string& name) {
  // The process id and the name keep the folders of parallel runs and of different tests apart.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvel-dialog-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "top.txt") << "x";
  std::ofstream(dir / "sub" / "deep.txt") << "x";
  return dir;
}

bool in_app_scope(const std::filesystem::path& path) {
  // The scope compares paths in a matched form; a path that has none counts as not allowed.
  auto matched = fs::matched_form(path.string());
  return matched && fs::app_path_scope().allows(*matched);
}

TEST_F(Dialog, OpenedFoldersJoinTheFileSystemScope) {
  const auto flat = make_tree("flat");
  const auto deep = make_tree("deep");
  // Nothing allows the folder yet, so the later success can only come from the dialog's answer.
  EXPECT_FALSE(in_app_scope(flat / "top.txt"));

  show("open", {{"options",
                 {{"directory", true},
                  {"multiple", true},
                  {"title", "Pick"},
                  {"filters", {{{"name", "Text"}, {"extensions", {"txt", "md"}}}}},
                  {"defaultPath", flat.string()},
                  {"canCreateDirectories", false}}}});
  const auto& chooser = platform_.file_dialogs().back();
  EXPECT_FALSE(chooser.save);
  EXPECT_TRUE(chooser.directory && chooser.multiple);
  EXPECT_EQ(chooser.title, "Pick");
  ASSERT_EQ(chooser.filters.size(), 1u);
  EXPECT_EQ(chooser.filters[0].extensions, (Labels{"txt", "md"}));
  EXPECT_EQ(chooser.default_path, flat.string());
  EXPECT_EQ(chooser.can_create_directories, false);
  EXPECT_EQ(chooser.parent, window_);
  ASSERT_TRUE(platform_.answer_file_dialog(Labels{flat.string()}));
  EXPECT_EQ(answer()->value, Json(Labels{flat.string()}));
  EXPECT_TRUE(in_app_scope(flat / "top.txt"));
  EXPECT_FALSE(in_app_scope(flat / "sub" / "deep.txt"));  // not recursive: direct entries only

  // recursive opens the whole tree below the picked folder, which is why a file in a sub-folder is
  // allowed here and was not in the first half.
  show("open", {{"options", {{"directory", true}, {"recursive", true}}}});
  ASSERT_TRUE(platform_.answer_file_dialog(Labels{deep.string()}));
  EXPECT_EQ(answer()->value, deep.string());  // one path when not multiple
  EXPECT_TRUE(in_app_scope(deep / "sub" / "deep.txt"));
  std::filesystem::remove_all(flat);
  std::filesystem::remove_all(deep);
}

TEST_F(Dialog, FilesSavesCancelsAndPathsThatAreNotUtf8) {
  const auto dir = make_tree("files");
  show("open", {{"options", Json::object()}});
  ASSERT_TRUE(platform_.answer_file_dialog(Labels{(dir / "top.txt").string()}));
  EXPECT_EQ(answer()->value, (dir / "top.txt").string());
  EXPECT_TRUE(in_app_scope(dir / "top.txt"));
  EXPECT_FALSE(in_app_scope(dir / "sub" / "deep.txt"));

  show("save", {{"options", {{"defaultPath", (dir / "new.txt").string()}, {"multiple", true}}}});
  EXPECT_TRUE(platform_.file_dialogs().back().save);
  EXPECT_FALSE(platform_.file_dialogs().back().multiple);  // not a save dialog's option
  ASSERT_TRUE(platform_.answer_file_dialog(Labels{(dir / "new.txt").string()}));
  EXPECT_EQ(answer()->value, (dir / "new.txt").string());
  // make_tree never created new.txt: a save path joins the scope without the file having to exist
  // first.
  EXPECT_TRUE(in_app_scope(dir / "new.txt"));

  show("open", {{"options", {{"multiple", true}}}});
  // nullopt stands for the user cancelling. The answer is then null, not the empty array that
  // multiple might suggest.
  ASSERT_TRUE(platform_.answer_file_dialog(std::nullopt));
  EXPECT_EQ(answer()->value, Json(nullptr));

  show("open", {{"options", Json::object()}});
  // The byte 0xFF never occurs in UTF-8, so the path cannot be written as a JSON string and the
  // call is rejected instead of answering a changed path. The hex escape ends at the dot, which is
  // no hex digit.
  ASSERT_TRUE(platform_.answer_file_dialog(Labels{(dir / "bad\xff.txt").string()}));
  auto bad = answer();
  EXPECT_FALSE(bad->ok);
  EXPECT_EQ(bad->value, "path contains invalid UTF-8 characters");
  std::filesystem::remove_all(dir);
}

// A dialog belongs to the page that asked for it: the run step's document hook is wired.
class DialogOfAPage : public Dialog {
 public:
  // The base set-up comes first, since it creates the shell. The hook reads shell_ when it runs
  // and passes on the view whose document ended, so that only that page's dialogs are closed.
  void SetUp() override {
    Dialog::SetUp();
    platform::Callbacks callbacks;
    callbacks.on_document_ended = [this](platform::WebViewId v) { document_ended(*shell_, v); };
    platform_.set_callbacks(std::move(callbacks));
  }
};

struct DismissCase {
  std::string command;
  Json args;
  Json answer;  // what a dismissed dialog answers
};

// A dismissed dialog answers as if its last button had been pressed: false for a plain ask or
// confirm, true for message, whose only button is also its first. File dialogs answer null.
const DismissCase kDismissCases[] = {
    {"message", {{"message", "m"}}, true},
    {"ask", {{"message", "m"}}, false},
    {"confirm", {{"message", "m"}}, false},
    // Custom labels: the last button's label is compared with the first's.
    {"confirm", {{"message", "m"}, {"okButtonLabel", "Same"}, {"cancelButtonLabel", "Same"}}, true},
    {"open", {{"options", {{"multiple", true}}}}, nullptr},
    {"save", {{"options", Json::object()}}, nullptr},
};

TEST_F(DialogOfAPage, ClosesWhenItsPageGoesAndAnswersAsDismissed) {
  const auto other = test::open_window_with_view(platform_, *shell_, "other");
  // Each row runs once with each ending, 6 x 2 = 12 dialogs in one shell, so one left open would
  // upset the next count.
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"reload", [&] { platform_.navigate(view_, "https://front.test/tool/index.html"); }},
      {"web process ended", [&] { platform_.end_web_process(view_); }},
  };
  for (const auto& c : kDismissCases) {
    for (const auto& [ending, end_page] : endings) {
      SCOPED_TRACE(c.command + " " + c.args.dump() + ", " + ending);
      show(c.command, c.args);
      // Another page's new document leaves it alone.
      platform_.navigate(other.view, "https://front.test/other.html");
      ASSERT_EQ(platform_.open_dialogs(), 1u);
      EXPECT_FALSE(answered());
      end_page();
      EXPECT_EQ(platform_.open_dialogs(), 0u);
      auto got = answer();
      ASSERT_TRUE(got);
      // Dismissal is an ordinary answer, not a rejection, so the page's call resolves.
      EXPECT_TRUE(got->ok);
      EXPECT_EQ(got->value, c.answer);
    }
  }
  EXPECT_EQ(platform_.message_dialogs().back().page, view_);
  EXPECT_EQ(platform_.file_dialogs().back().page, view_);
}

TEST_F(DialogOfAPage, ACallWhosePageHasGoneMeanwhileShowsNoDialog) {
  for (const auto& c : kDismissCases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    // start() does not turn the main loop, so the request to show the dialog is still waiting when
    // the page reloads. answer() turns the loop afterwards, and by then the page that asked is
    // gone.
    start(c.command, c.args);
    // The page reloads before the dialog reaches the main thread.
    platform_.navigate(view_, "https://front.test/tool/index.html");
    auto got = answer();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value, c.answer);
  }
  // These lists keep closed dialogs too, so being empty proves that none was shown even briefly.
  EXPECT_TRUE(platform_.message_dialogs().empty());
  EXPECT_TRUE(platform_.file_dialogs().empty());
}

}  // namespace
}  // namespace orvel
