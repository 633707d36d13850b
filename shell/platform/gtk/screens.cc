// Window, web view and screen queries on GTK, in physical pixels. Main thread only.

#include <algorithm>

#include "shell/platform/gtk/gtk_platform.h"

namespace orvel::platform::gtk {
namespace {

// Scales GDK's logical units to physical pixels. Positions may be negative, as for a monitor left
// of the origin, but a negative size is clamped to 0 before the cast, since -1 would otherwise
// turn into 4294967295. With scale 2, {-10, 5, 100, 50} becomes {-20, 10, 200, 100}.
PixelRect physical(const GdkRectangle& r, int scale) {
  return PixelRect{r.x * scale, r.y * scale,
                   static_cast<std::uint32_t>(std::max(0, r.width)) * scale,
                   static_cast<std::uint32_t>(std::max(0, r.height)) * scale};
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
  MonitorInfo info;
  // Both rectangles use this monitor's own factor, so with mixed scales the physical rectangles of
  // two neighbours need not meet edge to edge.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry, work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.bounds = physical(geometry, scale);
  info.work_area = physical(work_area, scale);
  info.scale_factor = scale;
  info.primary = gdk_monitor_is_primary(monitor);
  return info;
}

}  // namespace

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  gboolean dark = FALSE;
  gchar* theme = nullptr;
  // The theme name comes back as a copy owned here, hence the g_free below.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
               nullptr);
  if (theme != nullptr) {
    // A dark variant of a theme is named "<theme>-dark" (Adwaita-dark, Arc-Dark, ...).
    gchar* lower = g_ascii_strdown(theme, -1);
    // Either sign is enough. Only the end of the name counts, so "arc-darker" does not match.
    dark = dark || g_str_has_suffix(lower, "-dark");
    g_free(lower);
    g_free(theme);
  }
  return dark != FALSE;
}

std::optional<WindowInfo> GtkPlatform::window_info(WindowId window) const {
  auto it = windows_.find(window);
  if (it == windows_.end()) return std::nullopt;
  const WindowRecord& record = *it->second;
  GtkWidget* widget = GTK_WIDGET(record.window);
  const int scale = gtk_widget_get_scale_factor(widget);
  WindowInfo info;
  info.label = record.label;
  const char* title = gtk_window_get_title(record.window);
  info.title = title != nullptr ? title : "";
  info.scale_factor = scale;
  // These three and always_on_top come from the window's record; focus, visibility and the like
  // are asked of GTK at the time of the call.
  info.fullscreen = record.fullscreen;
  info.minimized = record.minimized;
  info.maximized = record.maximized;
  info.focused = gtk_window_is_active(record.window);
  info.decorated = gtk_window_get_decorated(record.window);
  info.resizable = gtk_window_get_resizable(record.window);
  // GTK has no separate switches: a window that cannot be resized cannot be maximised, and
  // only a normal top-level window is offered to be minimised.
  info.maximizable = info.resizable;
  info.minimizable = gtk_window_get_type_hint(record.window) == GDK_WINDOW_TYPE_HINT_NORMAL;
  info.closable = gtk_window_get_deletable(record.window);
  info.visible = gtk_widget_get_visible(widget);
  info.enabled = gtk_widget_get_sensitive(widget);
  info.always_on_top = record.above;
  info.dark = prefers_dark();

  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  GtkAllocation content;
  gtk_widget_get_allocation(widget, &content);
  GdkRectangle inner{0, 0, content.width, content.height};
  GdkRectangle outer = inner;
  // Before the window is realized there is no GdkWindow: both rectangles then stay at 0, 0 with
  // the allocated size, and the monitor is not filled in.
  if (gdk_window != nullptr) {
    gdk_window_get_origin(gdk_window, &inner.x, &inner.y);
    gdk_window_get_frame_extents(gdk_window, &outer);
    if (!record.views.empty()) {
      if (auto found = views_.find(record.views.front()); found != views_.end()) {
        GtkWidget* view = GTK_WIDGET(found->second->view);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(view, widget, 0, 0, &x, &y);
        // The view's offset is added to the window's origin on the screen: an origin of 100, 50
        // and a view 37 below the top give 100, 87. If no view is found, inner stays the window's
        // whole content area.
        inner.x += x;
        inner.y += y;
        inner.width = gtk_widget_get_allocated_width(view);
        inner.height = gtk_widget_get_allocated_height(view);
      }
    }
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
    if (monitor != nullptr) info.monitor = monitor_info(monitor);
  }
  // Scaling comes last, so all the sums above are in logical units.
  info.inner = physical(inner, scale);
  info.outer = physical(outer, scale);
  return info;
}

// The position is relative to the top-level window, unlike the inner rectangle of window_info,
// which is placed on the screen.
std::optional<PixelRect> GtkPlatform::webview_bounds(WebViewId webview) const {
  auto it = views_.find(webview);
  if (it == views_.end()) return std::nullopt;
  GtkWidget* view = GTK_WIDGET(it->second->view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  // Zeroed first because the translation stores nothing when it fails, for example on an
  // unrealized widget.
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view, toplevel, 0, 0, &x, &y);
  GdkRectangle r{x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)};
  return physical(r, gtk_widget_get_scale_factor(view));
}

std::vector<MonitorInfo> GtkPlatform::monitors() const {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  const int count = display != nullptr ? gdk_display_get_n_monitors(display) : 0;
  for (int i = 0; i < count; ++i) out.push_back(monitor_info(gdk_display_get_monitor(display, i)));
  return out;
}

std::pair<double, double> GtkPlatform::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  // Without a display, seat or pointer the answer is 0, 0, which a caller cannot tell from a
  // pointer in the corner.
  if (pointer == nullptr) return {0, 0};
  double x = 0, y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
  // The scale is that of the monitor under the pointer, or 1 if there is none. The fraction is
  // dropped only for the lookup: 100.5 at scale 2 gives 201.
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {x * scale, y * scale};
}

}  // namespace orvel::platform::gtk
