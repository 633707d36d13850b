// System services on GTK: the opener, clipboard kinds and dialogs. Main thread only.
#pragma once

#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/platform.h"

namespace orvel::platform::gtk {

// A path becomes a file:// URI (made absolute); anything with a URI scheme stays.
Expected<std::string> to_uri(const std::string& url_or_path);
// Starts the program, found on PATH, with one argument: detached (own session, standard
// streams on /dev/null), not waited for.
Status<> spawn_detached(const std::string& program, const std::string& argument);
// The desktop's opener: xdg-open, else GIO's default handler.
Status<> open_uri(const std::string& uri);
// The file manager's ShowItems over D-Bus; without one, the folder opened with open_uri.
Status<> reveal(const std::string& path);

Status<> clipboard_set_html(const std::string& html, const std::optional<std::string>& alt_text);
Status<> clipboard_set_image(const RgbaImage& image);
std::optional<RgbaImage> clipboard_get_image();
void clipboard_clear();

// parent may be null. done runs on the main thread once answered.
void show_message(GtkWindow* parent, const MessageDialogSpec& desc, std::function<void(int)> done);
int run_message(GtkWindow* parent, const MessageDialogSpec& desc);
void show_file_chooser(GtkWindow* parent, const FileDialogSpec& desc,
                       std::function<void(FileDialogResult)> done);

}  // namespace orvel::platform::gtk
