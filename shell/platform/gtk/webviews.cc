// Web views on GTK: creating them, running scripts, navigation, script messages from the
// web-process extension and the back/forward mouse buttons. Main thread only.

#include <cstdio>

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/main_thread.h"

namespace orvel::platform::gtk {

Expected<WebViewId> GtkPlatform::create_webview(WindowId window, const WebViewDesc& desc) {
  auto win = windows_.find(window);
  if (win == windows_.end()) return unexpected(std::string("no such window"));
  const WebViewId id = next_id_++;
  auto record = std::make_unique<ViewRecord>();
  record->platform = this;
  record->id = id;
  record->window = window;
  record->home_url = desc.url;
  record->content.reset(webkit_user_content_manager_new());
  for (const auto& source : desc.user_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(record->content.get(), script);
    webkit_user_script_unref(script);
  }
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (desc.automation) {
    webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
  }
  if (e2e_mode()) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  }
  record->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                              "user-content-manager", record->content.get(),
                                              "settings", settings.get(), nullptr));
  GtkWidget* widget = GTK_WIDGET(record->view);
  g_object_set_data(G_OBJECT(widget), kViewIdKey, GSIZE_TO_POINTER(static_cast<gsize>(id)));
  ViewRecord* raw = record.get();
  g_signal_connect(widget, "destroy", G_CALLBACK(on_view_destroy), raw);
  g_signal_connect(widget, "user-message-received", G_CALLBACK(on_user_message), raw);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(on_button), raw);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(on_button), raw);
  g_signal_connect(widget, "web-process-terminated", G_CALLBACK(on_web_process_ended), raw);
  g_signal_connect(widget, "load-changed", G_CALLBACK(on_load_changed), raw);
  gtk_box_pack_end(win->second->box, widget, TRUE, TRUE, 0);
  if (win->second->views.empty()) {
    // The content size is the web view's: held as its minimum until first laid out, so the
    // window grows by the menu bar's height, then released so the user can shrink it.
    gtk_widget_set_size_request(widget, win->second->content_width, win->second->content_height);
    g_signal_connect(widget, "size-allocate", G_CALLBACK(on_first_allocate), nullptr);
  }
  win->second->views.push_back(id);
  views_[id] = std::move(record);
  live_views().insert(id);
  if (gtk_widget_get_visible(GTK_WIDGET(win->second->window))) {
    gtk_widget_show(widget);
    if (gtk_window_get_focus_on_map(win->second->window)) gtk_widget_grab_focus(widget);
  }
  if (!desc.url.empty()) webkit_web_view_load_uri(raw->view, desc.url.c_str());
  return id;
}

void GtkPlatform::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  GtkPlatform* self = record->platform;
  if (event == WEBKIT_LOAD_COMMITTED && self->callbacks_.on_document_ended)
    self->callbacks_.on_document_ended(record->id);
}

namespace {

void evaluate_now(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// The first batch script of a turn of the main loop is sent at once: a lone reply (a call made
// after the last one was answered) waits for nothing, and costs the loop no further turn. Batch
// scripts that follow it within the turn wait for its end, joined with the others for the same
// view (shell/platform/page_batch.h); any other script first sends what is waiting, so the page
// sees every script in order.
void GtkPlatform::evaluate_script(WebViewId webview, const std::string& script) {
  ViewRecord* view = find_view(webview);
  if (view == nullptr) return;
  const std::uint64_t turn = main_loop_turn();
  if (!batches_.flush_asked && batch_turn_ != turn && batch_entries(script)) {
    // Nothing waits while no flush is asked for: the script goes as it is.
    batch_turn_ = turn;
    evaluate_now(view->view, script);
    return;
  }
  if (add_to_batch(batches_, webview, script)) {
    if (!batches_.flush_asked) {
      batches_.flush_asked = true;
      // Queued behind whatever this turn has already made ready; sends what has waited.
      post_main([alive = std::weak_ptr<int>(alive_), self = this] {
        if (alive.lock()) self->send_batches();
      });
    }
    if (batch_size(batches_, webview) >= kBatchFlushSize) send_batch(webview);
    return;
  }
  send_batch(webview);
  evaluate_now(view->view, script);
}

void GtkPlatform::send_batch(WebViewId webview) {
  auto script = take_batch(batches_, webview);
  if (!script) return;
  if (ViewRecord* view = find_view(webview)) evaluate_now(view->view, *script);
}

void GtkPlatform::send_batches() {
  batches_.flush_asked = false;
  while (!batches_.entries.empty()) send_batch(batches_.entries.begin()->first);
}

void GtkPlatform::go_back(WebViewId webview) {
  if (ViewRecord* view = find_view(webview)) webkit_web_view_go_back(view->view);
}

void GtkPlatform::go_forward(WebViewId webview) {
  if (ViewRecord* view = find_view(webview)) webkit_web_view_go_forward(view->view);
}

std::string GtkPlatform::webview_url(WebViewId webview) const {
  auto it = views_.find(webview);
  if (it == views_.end()) return {};
  const char* uri = webkit_web_view_get_uri(it->second->view);
  return uri != nullptr ? uri : "";
}

bool GtkPlatform::webview_exists(WebViewId webview) const { return views_.count(webview) != 0; }

void GtkPlatform::on_first_allocate(GtkWidget* widget, GdkRectangle*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_allocate),
                                       nullptr);
  // Not during the layout pass itself.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        gtk_widget_set_size_request(GTK_WIDGET(data), -1, -1);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(widget), g_object_unref);
}

// The document is reported as ended. The page is loaded again from the address the view was
// created with (wherever it had navigated to), at most twice within a minute; the third ending
// within a minute leaves the view hidden behind a short message instead. Calls of the dead page
// that are still running finish as usual; their answers reach no page: a scheme request of the
// ended process is already cancelled, and a script reply finds no callback in the new document.
void GtkPlatform::on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was ended";
  const auto id = static_cast<unsigned long long>(record->id);
  if (record->restarts.given_up()) return;  // the message is showing already
  // The page has gone with its process: what it left open (dialogs, menus) goes too.
  if (const auto& ended = record->platform->callbacks_.on_document_ended) ended(record->id);
  if (record->restarts.on_ended(WebProcessRestarts::Clock::now()) ==
      WebProcessRestarts::Action::Reload) {
    std::fprintf(stderr, "orvel: the web process of web view %llu %s; loading its page again\n", id,
                 why);
    // Not from inside the signal: once it has returned, on the main loop.
    GtkPlatform* self = record->platform;
    const WebViewId view = record->id;
    self->post_to_main([self, view] {
      if (ViewRecord* r = self->find_view(view)) {
        if (r->home_url.empty())
          webkit_web_view_reload(r->view);
        else
          webkit_web_view_load_uri(r->view, r->home_url.c_str());
      }
    });
    return;
  }
  std::fprintf(stderr,
               "orvel: the web process of web view %llu %s, %zu times within a minute; its page "
               "is not loaded again\n",
               id, why, WebProcessRestarts::kMaxEnds);
  record->platform->show_page_failure(*record);
}

void GtkPlatform::show_page_failure(ViewRecord& record) {
  auto win = windows_.find(record.window);
  if (win == windows_.end()) return;
  gtk_widget_hide(GTK_WIDGET(record.view));
  GtkWidget* label = gtk_label_new("页面多次意外退出，请重新启动程序。");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_box_pack_end(win->second->box, label, TRUE, TRUE, 0);
  gtk_widget_show(label);
}

void GtkPlatform::on_view_destroy(GtkWidget*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  GtkPlatform* self = record->platform;
  const WebViewId id = record->id;
  auto win = self->windows_.find(record->window);
  if (win != self->windows_.end()) std::erase(win->second->views, id);
  live_views().erase(id);
  g_signal_handlers_disconnect_by_data(record->view, record);
  self->batches_.entries.erase(id);
  self->views_.erase(id);  // frees record
}

gboolean GtkPlatform::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  GtkPlatform* self = record->platform;
  auto handler = self->message_handlers_.find(webkit_user_message_get_name(message));
  if (handler == self->message_handlers_.end()) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(mssbs)"))) return TRUE;
  const gchar* text = nullptr;
  const gchar* frame_url = nullptr;
  gboolean main_frame = FALSE;
  const gchar* frame_origin = nullptr;
  g_variant_get(params, "(m&s&sb&s)", &text, &frame_url, &main_frame, &frame_origin);
  ScriptMessage script_message;
  script_message.webview = record->id;
  script_message.frame_url = frame_url;
  script_message.main_frame = main_frame != FALSE;
  script_message.frame_origin = frame_origin;
  if (text != nullptr) script_message.text = std::string_view(text);
  handler->second(script_message);
  return TRUE;
}

gboolean GtkPlatform::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != 8 && event->button != 9) return FALSE;  // native handling
  auto* record = static_cast<ViewRecord*>(data);
  GtkPlatform* self = record->platform;
  NavButtonEvent nav;
  nav.webview = record->id;
  nav.button = event->button == 8 ? 3 : 4;
  nav.pressed = event->type != GDK_BUTTON_RELEASE;
  const unsigned bit = nav.button == 3 ? 8u : 16u;
  if (nav.pressed) {
    record->held |= bit;
    record->last_clicks = event->type == GDK_3BUTTON_PRESS   ? 3
                          : event->type == GDK_2BUTTON_PRESS ? 2
                                                             : 1;
  } else {
    record->held &= ~bit;
  }
  nav.click_count = record->last_clicks;
  nav.x = event->x;
  nav.y = event->y;
  const unsigned state = event->state;
  nav.buttons = record->held | ((state & GDK_BUTTON1_MASK) ? 1u : 0u) |
                ((state & GDK_BUTTON3_MASK) ? 2u : 0u) | ((state & GDK_BUTTON2_MASK) ? 4u : 0u);
  nav.ctrl = (state & GDK_CONTROL_MASK) != 0;
  nav.meta = (state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0;
  nav.shift = (state & GDK_SHIFT_MASK) != 0;
  nav.alt = (state & GDK_MOD1_MASK) != 0;
  const auto& cb = self->callbacks_;
  if (cb.on_nav_button_event) {
    cb.on_nav_button_event(nav);
  } else if (!nav.pressed) {
    nav.button == 3 ? self->go_back(nav.webview) : self->go_forward(nav.webview);
  }
  return TRUE;  // WebKit's own back/forward stays out
}

}  // namespace orvel::platform::gtk
