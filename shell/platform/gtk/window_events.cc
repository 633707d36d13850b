// Window changes reported to the shell: size and position (physical pixels, only when they
// differ from the last ones reported), focus, scale factor and the GTK theme. Main thread only.

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/main_thread.h"

namespace orvel::platform::gtk {

// Each handler gets the record's address, so the record must stay where it is for as long as the
// handlers are connected.
void GtkPlatform::watch_window(WindowRecord& record) {
  GtkWidget* widget = GTK_WIDGET(record.window);
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &record);
  g_signal_connect(widget, "size-allocate", G_CALLBACK(on_size_allocate), &record);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), &record);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), &record);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_scale_notify), &record);
  watch_theme();
}

// The theme is the display's: watched once, for every window.
void GtkPlatform::watch_theme() {
  if (theme_watched_) return;
  GtkSettings* settings = gtk_settings_get_default();
  // The flag is still unset here, so the next window to be watched tries again.
  if (settings == nullptr) return;
  theme_watched_ = true;
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), this);
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(on_theme_notify), this);
}

void GtkPlatform::report(WindowId window, const WindowEvent& event) {
  if (callbacks_.on_window_event) callbacks_.on_window_event(window, event);
}

void GtkPlatform::report_geometry(WindowRecord& record) {
  // Leaving before anything is stored keeps the first measurement after realization the one that
  // sets the baseline.
  if (!gtk_widget_get_realized(GTK_WIDGET(record.window))) return;
  auto info = window_info(record.id);
  if (!info) return;
  const std::pair<std::uint32_t, std::uint32_t> size{info->inner.width, info->inner.height};
  const std::pair<std::int32_t, std::int32_t> position{info->outer.x, info->outer.y};
  // The first layout sets the values the later changes are measured from.
  const bool first = !record.reported_size;
  // With 800x600 stored, a measured 800x640 at the same position gives Resized alone; an empty
  // stored value gives no event.
  const bool resized = record.reported_size && *record.reported_size != size;
  const bool moved = record.reported_position && *record.reported_position != position;
  // Stored before any callback runs, so a callback that leads back here compares with the new
  // values and does not report the same change twice.
  record.reported_size = size;
  record.reported_position = position;
  // Gives on_scale_notify the value it compares with; the first scale sends no event from here.
  if (first) record.reported_scale = static_cast<int>(info->scale_factor);
  // From here on only copies are used, because a callback may close the window and with it the
  // record.
  const WindowId id = record.id;
  if (resized) {
    WindowEvent e;
    e.kind = WindowEvent::Kind::Resized;
    e.width = size.first;
    e.height = size.second;
    report(id, e);
  }
  if (moved) {
    WindowEvent e;
    e.kind = WindowEvent::Kind::Moved;
    e.x = position.first;
    e.y = position.second;
    report(id, e);
  }
}

gboolean GtkPlatform::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  // The new geometry is laid out after this event: measured once the main loop is idle.
  const WindowId id = record->id;
  GtkPlatform* self = record->platform;
  // The task carries the id, not the record, since the window may be gone when it runs; `alive` is
  // checked before `self` is touched.
  post_main([self, alive = std::weak_ptr<int>(self->alive_), id] {
    if (alive.expired()) return;
    auto it = self->windows_.find(id);
    if (it != self->windows_.end()) self->report_geometry(*it->second);
  });
  // FALSE lets GTK's own handler run, which the window needs to take up its new size.
  return FALSE;
}

// Measures at once. A change reported here is already stored when the task posted by on_configure
// runs, so that task does not repeat it.
void GtkPlatform::on_size_allocate(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  record->platform->report_geometry(*record);
}

gboolean GtkPlatform::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  WindowEvent e;
  e.kind = WindowEvent::Kind::Focused;
  record->platform->report(record->id, e);
  return FALSE;
}

gboolean GtkPlatform::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  WindowEvent e;
  e.kind = WindowEvent::Kind::Blurred;
  record->platform->report(record->id, e);
  return FALSE;
}

void GtkPlatform::on_scale_notify(GObject*, GParamSpec*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  GtkPlatform* self = record->platform;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(record->window));
  if (scale == record->reported_scale) return;
  record->reported_scale = scale;
  auto info = self->window_info(record->id);
  if (!info) return;
  WindowEvent e;
  e.kind = WindowEvent::Kind::ScaleChanged;
  e.scale_factor = scale;
  // The size goes along because physical pixels change with the scale. reported_size is left
  // alone, so report_geometry still sends its own Resized if the size differs.
  e.width = info->inner.width;
  e.height = info->inner.height;
  self->report(record->id, e);
}

void GtkPlatform::on_theme_notify(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  WindowEvent e;
  e.kind = WindowEvent::Kind::ThemeChanged;
  e.dark = prefers_dark();
  // The ids are copied first because a callback may open or close windows, which would upset a
  // loop over windows_. Each id is looked up again before its report, and a window opened
  // meanwhile is not told.
  std::vector<WindowId> ids;
  for (const auto& [id, record] : self->windows_) ids.push_back(id);
  for (WindowId id : ids)
    if (self->windows_.count(id) != 0) self->report(id, e);
}

}  // namespace orvel::platform::gtk
