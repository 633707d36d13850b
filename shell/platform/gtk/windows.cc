// Windows on GTK: creating, closing and destroying them, and following their state.
// Main thread only.

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/main_thread.h"

namespace orvel::platform::gtk {

// Builds the whole widget tree and its record but leaves the window unshown: showing is posted to
// the main loop, so the caller gets the id first and can add a web view. A zero or negative size
// is refused before an id is spent.
Expected<WindowId> GtkPlatform::create_window(const WindowDesc& desc) {
  if (desc.width <= 0 || desc.height <= 0) {
    return unexpected(std::string("window size must be positive"));
  }
  const WindowId id = next_id_++;
  auto record = std::make_unique<WindowRecord>();
  record->platform = this;
  record->id = id;
  record->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  record->box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(record->window), GTK_WIDGET(record->box));
  gtk_window_set_title(record->window, desc.title.c_str());
  gtk_window_set_resizable(record->window, desc.resizable);
  gtk_window_set_decorated(record->window, desc.decorations);
  if (desc.center) gtk_window_set_position(record->window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(record->window, desc.focus);
  gtk_window_set_default_size(record->window, desc.width, desc.height);
  record->label = desc.label;
  record->content_width = desc.width;
  record->content_height = desc.height;

  // The signal handlers get this bare pointer. It stays good after the move into windows_, because
  // moving a unique_ptr does not move the record, and on_window_destroy disconnects the handlers
  // before the record is freed.
  WindowRecord* raw = record.get();
  g_signal_connect(record->window, "delete-event", G_CALLBACK(on_delete_event), raw);
  g_signal_connect(record->window, "destroy", G_CALLBACK(on_window_destroy), raw);
  g_signal_connect(record->window, "window-state-event", G_CALLBACK(on_window_state), raw);
  watch_window(*raw);
  windows_[id] = std::move(record);
  // The bar goes into the record's box and uses its window, so both must exist by now. Without a
  // program-wide menu the window starts with no bar.
  if (menu_) install_menu_bar(*raw);
  if (desc.visible) {
    // Shown once the caller has added the web view (same main-loop turn), so the window opens
    // at its full size and is centred as such.
    post_main([this, alive = std::weak_ptr<int>(alive_), id, focus = desc.focus] {
      // Tested before any member is touched, since this would dangle once the platform is
      // destroyed.
      if (alive.expired()) return;  // the platform is gone
      // Looked up again by id, because the window may have been destroyed between the post and
      // this turn.
      auto it = windows_.find(id);
      if (it == windows_.end()) return;
      gtk_widget_show_all(GTK_WIDGET(it->second->window));
      if (!focus) return;
      gtk_window_present(it->second->window);
      // Keyboard focus goes to the first view, so typing reaches the page without a click. A
      // window still without views is only presented.
      if (!it->second->views.empty()) {
        if (ViewRecord* view = find_view(it->second->views.front())) {
          gtk_widget_grab_focus(GTK_WIDGET(view->view));
        }
      }
    });
  }
  return id;
}

// A request, not an order: with on_close_requested set, the window stays until that callback's
// owner calls destroy_window.
void GtkPlatform::close_window(WindowId window) {
  if (windows_.count(window) == 0) return;
  if (callbacks_.on_close_requested) {
    callbacks_.on_close_requested(window);
  } else {
    destroy_window(window);
  }
}

// The record is not erased here: destroying the widget emits "destroy", and on_window_destroy does
// the rest. The iterator is therefore stale once gtk_widget_destroy returns.
void GtkPlatform::destroy_window(WindowId window) {
  auto it = windows_.find(window);
  if (it != windows_.end()) gtk_widget_destroy(GTK_WIDGET(it->second->window));
}

// A window that may not be resized is left as it is.
void GtkPlatform::toggle_maximize(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !gtk_window_get_resizable(it->second->window)) return;
  WindowRecord& record = *it->second;
  // The state follows the window-state event, when the window manager has done it (without
  // one, as under Xvfb, nothing changes).
  record.maximized ? gtk_window_unmaximize(record.window) : gtk_window_maximize(record.window);
}

// Asked when the user closes the window through the window manager. Returning TRUE stops GTK's own
// destruction and leaves the decision to the callback, as in close_window.
gboolean GtkPlatform::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  GtkPlatform* self = record->platform;
  if (!self->callbacks_.on_close_requested) return FALSE;  // GTK destroys the window
  self->callbacks_.on_close_requested(record->id);
  return TRUE;
}

// The one place where a window's records are dropped, whether GTK or destroy_window ended it.
// Views go first, then the window, and the callback comes last, when the id no longer finds
// anything.
void GtkPlatform::on_window_destroy(GtkWidget*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  GtkPlatform* self = record->platform;
  const WindowId id = record->id;
  for (WebViewId view : record->views) {
    auto it = self->views_.find(view);
    if (it == self->views_.end()) continue;
    // The view's handlers hold its record as their data, so they are disconnected before the erase
    // frees it.
    g_signal_handlers_disconnect_by_data(it->second->view, it->second.get());
    self->views_.erase(it);
    live_views().erase(view);
  }
  g_signal_handlers_disconnect_by_data(record->window, record);
  self->windows_.erase(id);  // frees record
  if (self->callbacks_.on_window_destroyed) self->callbacks_.on_window_destroyed(id);
}

gboolean GtkPlatform::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  // new_window_state holds the full set of state bits, not just the changed ones, so each flag is
  // simply overwritten.
  record->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  record->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  record->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  record->above = (event->new_window_state & GDK_WINDOW_STATE_ABOVE) != 0;
  return FALSE;
}

}  // namespace orvel::platform::gtk
