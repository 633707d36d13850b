// The menu bar of each window and what its items do. The bar itself is built by menu_bar.cc.
// Main thread only.

#include <cstdio>

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/menu_bar.h"

namespace orvel::platform::gtk {

void GtkPlatform::set_menu_bar(const MenuSpec& menu) {
  menu_ = menu;
  for (auto& [id, record] : windows_) install_menu_bar(*record);
}

void GtkPlatform::install_menu_bar(WindowRecord& record) {
  if (record.menu_bar != nullptr) gtk_widget_destroy(record.menu_bar);
  if (record.accel_group) gtk_window_remove_accel_group(record.window, record.accel_group.get());
  record.accel_group.reset(gtk_accel_group_new());
  gtk_window_add_accel_group(record.window, record.accel_group.get());
  const WindowId window = record.id;
  auto on_activate = std::make_shared<const MenuActivate>(
      [this, window](MenuAction action, const std::string& id) {
        on_menu_action(window, action, id);
      });
  record.menu_bar = build_menu_bar(*menu_, record.accel_group.get(), std::move(on_activate));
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
      gtk_show_about_dialog(record.window, "program-name", menu_->about.name.c_str(), "version",
                            menu_->about.version.c_str(), nullptr);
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
