// Message and file dialogs on GTK, parented to one of the program's windows (the dialogs
// themselves are built by services.cc). Main thread only.

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

GtkWindow* GtkPlatform::dialog_parent(WindowId window) const {
  if (auto it = windows_.find(window); it != windows_.end()) return it->second->window;
  GtkWindow* parent = nullptr;
  for (const auto& [id, record] : windows_) {
    if (parent == nullptr || gtk_window_is_active(record->window)) parent = record->window;
  }
  return parent;
}

int GtkPlatform::message_dialog(const std::string& title, const std::string& message,
                                DialogKind kind, DialogButtons buttons) {
  MessageDialogSpec desc;
  desc.title = title;
  desc.message = message;
  desc.kind = kind;
  switch (buttons) {
    case DialogButtons::Ok:
      desc.buttons = {"OK"};
      break;
    case DialogButtons::OkCancel:
      desc.buttons = {"OK", "Cancel"};
      break;
    case DialogButtons::YesNo:
      desc.buttons = {"Yes", "No"};
      break;
    case DialogButtons::YesNoCancel:
      desc.buttons = {"Yes", "No", "Cancel"};
      break;
  }
  return run_message(dialog_parent(0), desc);
}

void GtkPlatform::show_message_dialog(const MessageDialogSpec& desc,
                                      std::function<void(int)> done) {
  show_message(dialog_parent(desc.parent), desc, std::move(done));
}

void GtkPlatform::show_file_dialog(const FileDialogSpec& desc,
                                   std::function<void(FileDialogResult)> done) {
  show_file_chooser(dialog_parent(desc.parent), desc, std::move(done));
}

}  // namespace orvel::platform::gtk
