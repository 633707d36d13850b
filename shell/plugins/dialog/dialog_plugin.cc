// The dialog plugin: message, question and file dialogs, attached to the calling window. A
// command reads its arguments on a task thread and shows the dialog from the main thread; the
// dialog answers through a callback, so nothing waits for the user. A dialog belongs to the
// page that asked for it: when that page has gone (a reload, a navigation, its web process
// ended) the dialog closes, or is never shown, and the call is answered as a dismissed dialog
// is (false for a question, null for a file dialog).

#include "shell/core/shell.h"
#include "shell/plugins/dialog/file_options.h"
#include "shell/plugins/dialog/message_rules.h"
#include "shell/plugins/fs/path_scope.h"
#include "shell/plugins/plugins.h"
#include "shell/scripts/embedded_js.h"
#include "shell/support/base/utf8.h"
#include "shell/support/tasks/task_runtime.h"

namespace orvel {
namespace {

using dialog::Buttons;

// The window that hosts the calling web view (0 when it is gone). Main thread.
platform::WindowId window_of(const Shell& shell, platform::WebViewId view) {
  const WebViewRecord* record = shell.webview(view);
  return record != nullptr ? record->window : 0;
}

// The two label arguments of a command ("okButtonLabel" alone for message).
struct LabelKeys {
  const char* first;
  const char* second;  // nullptr: none
};

// Task thread: reads message, title, kind and the labels; shows the dialog from the main thread.
CommandResult message_dialog(CommandContext& c, LabelKeys keys,
                             Buttons (*choose)(const std::optional<std::string>&,
                                               const std::optional<std::string>&)) {
  auto args = c.args();
  auto message = args.required<std::string>("message");
  if (!message) return fail(std::move(message).error());
  auto title = args.optional<std::string>("title");
  if (!title) return fail(std::move(title).error());
  auto kind = args.optional<std::string>("kind");
  if (!kind) return fail(std::move(kind).error());
  auto first = args.optional<std::string>(keys.first);
  if (!first) return fail(std::move(first).error());
  Expected<std::optional<std::string>> second = std::optional<std::string>{};
  if (keys.second != nullptr) second = args.optional<std::string>(keys.second);
  if (!second) return fail(std::move(second).error());

  Buttons buttons = choose(*first, *second);
  platform::MessageDialogDesc desc;
  desc.title = title->value_or(c.shell->context().identity.name);
  desc.message = std::move(*message);
  desc.kind = dialog::dialog_kind(*kind);
  desc.buttons = buttons.labels;
  c.shell->post_to_main([shell = c.shell, reply = c.reply, view = c.call.view,
                         desc = std::move(desc), buttons = std::move(buttons)]() mutable {
    if (!shell->page_current(view))
      return reply.resolve_value(Json(dialog::dismissed_answer(buttons)));
    desc.parent = window_of(*shell, view.id);
    desc.page = view.id;
    shell->platform().show_message_dialog(desc, [reply, buttons](int chosen) {
      reply.resolve_value(Json(dialog::chosen_answer(buttons, chosen)));
    });
  });
  return Deferred{};
}

Buttons message_choice(const std::optional<std::string>& ok, const std::optional<std::string>&) {
  return dialog::message_buttons(ok);
}

// Blocking thread: the chosen paths join the file-system plugin's scope, then the answer.
void answer_chosen(const CommandReply& reply, const dialog::FileDialogOptions& options,
                   std::vector<std::string> paths) {
  for (const auto& path : paths) {
    if (!is_utf8(path)) return reply.refuse("path contains invalid UTF-8 characters");
  }
  const auto kind = !options.chooser.directory || options.chooser.save ? fs::PickedPath::File
                    : options.recursive ? fs::PickedPath::FolderRecursive
                                        : fs::PickedPath::FolderEntries;
  for (const auto& path : paths) fs::allow_picked_path(path, kind);
  if (!options.chooser.save && options.chooser.multiple) return reply.resolve_value(Json(paths));
  if (paths.empty()) return reply.resolve_value(Json(nullptr));
  reply.resolve_value(Json(paths.front()));
}

// Task thread: reads the options; shows the dialog from the main thread.
CommandResult file_dialog(CommandContext& c, bool save) {
  auto options_json = c.args().required<Json>("options");
  if (!options_json) return fail(std::move(options_json).error());
  auto options = dialog::read_file_dialog_options(*options_json, save);
  if (!options) return fail(c.args().wrap("options", options.error()));
  c.shell->post_to_main([shell = c.shell, reply = c.reply, view = c.call.view,
                         options = std::move(*options)]() {
    if (!shell->page_current(view)) return reply.resolve_value(Json(nullptr));
    auto chooser = options.chooser;
    chooser.parent = window_of(*shell, view.id);
    chooser.page = view.id;
    shell->platform().show_file_dialog(chooser, [reply,
                                                 options](platform::FileDialogResult chosen) {
      if (!chosen) return reply.resolve_value(Json(nullptr));
      TaskRuntime::shared().spawn_blocking([reply, options, paths = std::move(*chosen)]() mutable {
        answer_chosen(reply, options, std::move(paths));
      });
    });
  });
  return Deferred{};
}

}  // namespace

PluginPtr create_dialog_plugin() {
  return make_plugin(
      "dialog",
      {
          {"message", RunMode::Task,
           [](CommandContext& c) {
             return message_dialog(c, {"okButtonLabel", nullptr}, message_choice);
           }},
          {"ask", RunMode::Task,
           [](CommandContext& c) {
             return message_dialog(c, {"yesButtonLabel", "noButtonLabel"}, dialog::ask_buttons);
           }},
          {"confirm", RunMode::Task,
           [](CommandContext& c) {
             return message_dialog(c, {"okButtonLabel", "cancelButtonLabel"},
                                   dialog::confirm_buttons);
           }},
          {"open", RunMode::Task, [](CommandContext& c) { return file_dialog(c, false); }},
          {"save", RunMode::Task, [](CommandContext& c) { return file_dialog(c, true); }},
      },
      scripts::js::dialog);
}

}  // namespace orvel
