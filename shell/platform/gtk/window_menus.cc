// The menu bar of each window and what its items do. The bar itself is built by menu_bar.cc.
// Main thread only.

#include <cstdio>
#include <memory>

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/menu_bar.h"

namespace orvel::platform::gtk {

void GtkPlatform::set_menu_bar(const MenuDesc& menu) {
  menu_ = menu;
  for (auto& [id, record] : windows_) install_menu_bar(*record);
}

void GtkPlatform::set_window_menu_bar(WindowId window, std::optional<MenuDesc> menu) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second->own_menu = std::move(menu);
  install_menu_bar(*it->second);
}

const MenuDesc* GtkPlatform::menu_of(const WindowRecord& record) const {
  if (record.own_menu) return &*record.own_menu;
  return menu_ ? &*menu_ : nullptr;
}

namespace {

struct PopupData {
  std::function<void()> done;
  GtkWidget* menu;
};

// Runs once the menu has closed and any chosen item has run: answers, then frees the menu.
gboolean popup_finished(gpointer data) {
  auto* popup = static_cast<PopupData*>(data);
  if (popup->done) popup->done();
  gtk_widget_destroy(popup->menu);
  delete popup;
  return G_SOURCE_REMOVE;
}

void on_popup_deactivate(GtkMenuShell*, gpointer data) {
  g_idle_add_full(G_PRIORITY_LOW, popup_finished, data, nullptr);
}

struct EventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, EventFree>;

// What GTK shows a context menu for and takes its seat and place from. A page's call arrives
// with no input event current, so a button press of the window's pointer stands in: button 0,
// so that no button's release chooses an item by itself, and no time, so that the grab is taken
// now.
EventPtr popup_trigger(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
  EventPtr event(gdk_event_new(GDK_BUTTON_PRESS));
  event->button.window = GDK_WINDOW(g_object_ref(gdk_window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = 0;
  gdk_event_set_device(event.get(), gdk_seat_get_pointer(seat));
  return event;
}

}  // namespace

void GtkPlatform::popup_menu(WindowId window, WebViewId page, const MenuDesc& menu,
                             std::optional<std::pair<double, double>> at,
                             std::function<void()> done) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !gtk_widget_get_realized(GTK_WIDGET(it->second->window))) {
    if (done) done();
    return;
  }
  WindowRecord& record = *it->second;
  auto on_activate = std::make_shared<const MenuActivate>(
      [this, window](MenuAction action, const std::string& id) {
        on_menu_action(window, action, id);
      });
  GtkWidget* popup = build_menu(menu.menus, record.accel_group.get(), std::move(on_activate));
  g_object_ref_sink(popup);
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(record.window), nullptr);
  auto* data = new PopupData{std::move(done), popup};
  g_signal_connect(popup, "deactivate", G_CALLBACK(on_popup_deactivate), data);
  track_for_page(page, popup);  // closed when the page goes
  gtk_widget_show_all(popup);
  const EventPtr trigger = popup_trigger(record.window);
  if (at) {
    // A point of the content area: below the menu bar, where the web view starts.
    int top = record.menu_bar != nullptr ? gtk_widget_get_allocated_height(record.menu_bar) : 0;
    GdkRectangle rect{static_cast<int>(at->first), top + static_cast<int>(at->second), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup), gtk_widget_get_window(GTK_WIDGET(record.window)), &rect,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger.get());
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(popup), trigger.get());
  }
  g_object_unref(popup);  // the menu keeps itself while shown; popup_finished destroys it
  if (e2e_mode()) {
    std::string text = describe_menu_bar(popup);
    std::fprintf(stderr, "orvel-e2e: popup begin\n%sorvel-e2e: popup end\n", text.c_str());
  }
}

void GtkPlatform::install_menu_bar(WindowRecord& record) {
  if (record.menu_bar != nullptr) gtk_widget_destroy(record.menu_bar);
  record.menu_bar = nullptr;
  if (record.accel_group) gtk_window_remove_accel_group(record.window, record.accel_group.get());
  record.accel_group.reset(gtk_accel_group_new());
  gtk_window_add_accel_group(record.window, record.accel_group.get());
  const WindowId window = record.id;
  auto on_activate = std::make_shared<const MenuActivate>(
      [this, window](MenuAction action, const std::string& id) {
        on_menu_action(window, action, id);
      });
  const MenuDesc* menu = menu_of(record);
  if (menu == nullptr) return;
  record.menu_bar = build_menu_bar(*menu, record.accel_group.get(), std::move(on_activate));
  gtk_box_pack_start(record.box, record.menu_bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(record.box, record.menu_bar, 0);
  if (gtk_widget_get_visible(GTK_WIDGET(record.window))) gtk_widget_show_all(record.menu_bar);

  if (e2e_mode()) {
    std::string text = describe_menu_bar(record.menu_bar);
    std::fprintf(stderr, "orvel-e2e: menu bar begin\n%sorvel-e2e: menu bar end\n", text.c_str());
  }
}

WebKitWebView* GtkPlatform::focused_view(WindowRecord& record) {
  GtkWidget* focus = gtk_window_get_focus(record.window);
  if (focus != nullptr && WEBKIT_IS_WEB_VIEW(focus)) return WEBKIT_WEB_VIEW(focus);
  if (record.views.empty()) return nullptr;
  ViewRecord* view = find_view(record.views.front());
  return view != nullptr ? view->view : nullptr;
}

void GtkPlatform::on_menu_action(WindowId window, MenuAction action, const std::string& id) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  WindowRecord& record = *it->second;
  auto edit = [&](const char* command) {
    if (WebKitWebView* view = focused_view(record)) {
      webkit_web_view_execute_editing_command(view, command);
    }
  };
  switch (action) {
    case MenuAction::None:
    case MenuAction::Services:    // no Services menu on X11
    case MenuAction::HideOthers:  // other programs' windows are not ours to hide
      break;
    case MenuAction::Custom:
      if (callbacks_.on_menu) callbacks_.on_menu(id);
      break;
    case MenuAction::About:
      if (const MenuDesc* menu = menu_of(record)) {
        gtk_show_about_dialog(record.window, "program-name", menu->about.name.c_str(), "version",
                              menu->about.version.c_str(), nullptr);
      }
      break;
    case MenuAction::ShowAll:
      for (auto& [wid, win] : windows_) gtk_window_deiconify(win->window);
      break;
    case MenuAction::Hide:  // the nearest thing: every window of the program minimised
      for (auto& [wid, win] : windows_) gtk_window_iconify(win->window);
      break;
    case MenuAction::Quit:
      if (callbacks_.on_quit) {
        callbacks_.on_quit();
      } else {
        quit(0);
      }
      break;
    case MenuAction::CloseWindow:
      close_window(window);
      break;
    case MenuAction::Undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case MenuAction::Redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case MenuAction::Cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case MenuAction::Copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case MenuAction::Paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case MenuAction::SelectAll:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case MenuAction::ToggleFullScreen:
      record.fullscreen ? gtk_window_unfullscreen(record.window)
                        : gtk_window_fullscreen(record.window);
      record.fullscreen = !record.fullscreen;
      break;
    case MenuAction::Minimize:
      gtk_window_iconify(record.window);
      break;
    case MenuAction::Zoom:
      record.maximized ? gtk_window_unmaximize(record.window) : gtk_window_maximize(record.window);
      record.maximized = !record.maximized;
      break;
  }
}

}  // namespace orvel::platform::gtk
