// System services on GTK: starting other programs, the clipboard's kinds and the dialogs. Main
// thread only, except spawn_detached and spawn_detached_then.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/platform.h"
#include "shell/support/base/os_error.h"

namespace orvel::platform::gtk {

// Starts argv[0] (found on PATH unless it holds a "/") with the rest of argv as its arguments:
// detached (own session, standard streams on /dev/null, no other descriptor inherited, collected
// by a waiting thread of its own when it ends), no shell, without copying this process. An error
// is the system's text (os_error_text); an argument holding a NUL byte is refused with EINVAL's.
// Any thread.
Status<> spawn_detached(const std::vector<std::string>& argv);
// spawn_detached on a thread of its own, for callers on the main thread: done runs later on the
// main thread with its outcome.
void spawn_detached_then(std::vector<std::string> argv, std::function<void(Status<>)> done);
// Starts programs with spawn_detached: xdg-open for the system's opener.
std::shared_ptr<Launcher> make_launcher();

// The file manager's ShowItems over D-Bus; without one, the folder opened with xdg-open. done
// runs later on the main thread.
void reveal(const std::string& path, std::function<void(Status<>)> done);

// The clipboard (CLIPBOARD selection). The readers answer later on the main thread.
void clipboard_set_text(const std::string& text);
void clipboard_read_text(std::function<void(std::optional<std::string>)> done);
Status<> clipboard_set_html(const std::string& html, const std::optional<std::string>& alt_text);
Status<> clipboard_set_image(const RgbaImage& image);
void clipboard_read_image(std::function<void(ClipboardImageRead)> done);
void clipboard_clear();

// parent may be null. done runs on the main thread once answered. The dialog is returned
// (owned by GTK): destroying it answers as dismissed.
GtkWidget* show_message(GtkWindow* parent, const MessageDialogDesc& desc,
                        std::function<void(int)> done);
GtkWidget* show_file_chooser(GtkWindow* parent, const FileDialogDesc& desc,
                             std::function<void(FileDialogResult)> done);

}  // namespace orvel::platform::gtk
