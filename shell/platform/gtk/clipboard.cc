// The clipboard on GTK: text here, HTML and images through services.cc. Main thread only.

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

void GtkPlatform::set_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
}

std::optional<std::string> GtkPlatform::clipboard_text() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (text == nullptr) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

Status<> GtkPlatform::set_clipboard_html(const std::string& html,
                                         const std::optional<std::string>& alt_text) {
  return clipboard_set_html(html, alt_text);
}

Status<> GtkPlatform::set_clipboard_image(const RgbaImage& image) {
  return clipboard_set_image(image);
}

std::optional<RgbaImage> GtkPlatform::clipboard_image() { return clipboard_get_image(); }

void GtkPlatform::clear_clipboard() { clipboard_clear(); }

}  // namespace orvel::platform::gtk
