// The platform on GTK 3 and WebKitGTK 4.1. One WebKitWebContext serves every web view; each
// window is a GtkWindow holding a vertical box with the menu bar (when one is set) above its
// web view.
//
// Ownership: GTK owns the toplevel windows and their children (they go with
// gtk_widget_destroy); the records below only point at them and are erased by the widgets'
// "destroy" handlers. Everything else is held through GObjectPtr.
//
// Threads: main thread only, except post_to_main and GtkSchemeRequest::finish.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/gtk/main_thread.h"
#include "shell/platform/gtk/menu_bar.h"
#include "shell/platform/gtk/scheme_request.h"
#include "shell/platform/gtk/services.h"
#include "shell/platform/platform.h"

namespace orvel::platform {
namespace gtk {
namespace {

constexpr const char* kExtensionDir = "orvel-webext";
constexpr const char* kExtensionFile = "liborvel_webext.so";
constexpr const char* kViewIdKey = "orvel-webview-id";

// Ids of the web views that exist; read by scheme answers that arrive late (main thread).
std::set<WebViewId>& live_views() {
  static std::set<WebViewId> views;
  return views;
}

bool view_alive(WebViewId id) { return live_views().count(id) != 0; }

bool e2e_mode() {
  const char* value = std::getenv("ORVEL_E2E");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The folder of the web-process extension: "orvel-webext" beside the executable or in one of
// the three folders above it (test programs live below the build folder).
std::optional<std::string> find_extension_dir() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return std::nullopt;
  gchar* dir = g_path_get_dirname(exe);
  g_free(exe);
  std::optional<std::string> found;
  for (int up = 0; up < 4 && !found; ++up) {
    gchar* candidate = g_build_filename(dir, kExtensionDir, kExtensionFile, nullptr);
    if (g_file_test(candidate, G_FILE_TEST_IS_REGULAR)) {
      found = std::string(dir) + "/" + kExtensionDir;
    }
    g_free(candidate);
    gchar* parent = g_path_get_dirname(dir);
    g_free(dir);
    dir = parent;
  }
  g_free(dir);
  return found;
}

class GtkPlatform;

struct WindowRecord {
  GtkPlatform* platform;
  WindowId id;
  GtkWindow* window;  // owned by GTK
  GtkBox* box;
  GtkWidget* menu_bar = nullptr;
  GObjectPtr<GtkAccelGroup> accel_group;
  std::vector<WebViewId> views;
  int content_width;  // the first web view's size when the window opens
  int content_height;
  std::string label;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
};

struct ViewRecord {
  GtkPlatform* platform;
  WebViewId id;
  WindowId window;
  WebKitWebView* view;  // owned by its window
  GObjectPtr<WebKitUserContentManager> content;
  unsigned held = 0;  // nav buttons held, as DOM button bits (8 back, 16 forward)
  int last_clicks = 1;
};

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(GObjectPtr<WebKitWebContext> context) : context_(std::move(context)) {}
  ~GtkPlatform() override {
    std::vector<WindowId> ids;
    for (const auto& [id, record] : windows_) ids.push_back(id);
    callbacks_ = {};
    for (WindowId id : ids) destroy_window(id);
  }

  void register_scheme(const std::string& scheme, bool secure, SchemeHandler handler) override {
    auto& entry = schemes_[scheme];
    const bool first = entry == nullptr;
    entry = std::make_unique<SchemeHandler>(std::move(handler));
    if (!first) return;  // the context keeps calling through the entry, now replaced
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), on_scheme_request,
                                           &schemes_[scheme], nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    if (secure) webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  void register_message_handler(const std::string& name, MessageHandler handler) override {
    message_handlers_[name] = std::move(handler);
  }

  void allow_tls_certificate(const std::string& pem_path, const std::string& host) override {
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_file(pem_path.c_str(), &error);
    if (cert == nullptr) {
      std::fprintf(stderr, "orvel: cannot read certificate %s: %s\n", pem_path.c_str(),
                   error->message);
      g_error_free(error);
      return;
    }
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), cert, host.c_str());
    g_object_unref(cert);
  }

  Status<> allow_tls_certificate_pem(const std::string& pem_text,
                                     const std::string& host) override {
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_pem(pem_text.c_str(), -1, &error);
    if (cert == nullptr) {
      std::string message = error->message;
      g_error_free(error);
      return unexpected(std::move(message));
    }
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), cert, host.c_str());
    g_object_unref(cert);
    return Ok{};
  }

  void set_callbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }

  Expected<WindowId> create_window(const WindowSpec& desc) override;
  Expected<WebViewId> create_webview(WindowId window, const WebViewSpec& desc) override;

  void close_window(WindowId window) override {
    if (windows_.count(window) == 0) return;
    if (callbacks_.on_close_requested) {
      callbacks_.on_close_requested(window);
    } else {
      destroy_window(window);
    }
  }

  void destroy_window(WindowId window) override {
    auto it = windows_.find(window);
    if (it != windows_.end()) gtk_widget_destroy(GTK_WIDGET(it->second->window));
  }

  void set_menu_bar(const MenuSpec& menu) override {
    menu_ = menu;
    for (auto& [id, record] : windows_) install_menu_bar(*record);
  }

  void evaluate_script(WebViewId webview, const std::string& script) override {
    if (ViewRecord* view = find_view(webview)) {
      webkit_web_view_evaluate_javascript(view->view, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  }

  void go_back(WebViewId webview) override {
    if (ViewRecord* view = find_view(webview)) webkit_web_view_go_back(view->view);
  }
  void go_forward(WebViewId webview) override {
    if (ViewRecord* view = find_view(webview)) webkit_web_view_go_forward(view->view);
  }

  std::string webview_url(WebViewId webview) const override {
    auto it = views_.find(webview);
    if (it == views_.end()) return {};
    const char* uri = webkit_web_view_get_uri(it->second->view);
    return uri != nullptr ? uri : "";
  }

  bool webview_exists(WebViewId webview) const override { return views_.count(webview) != 0; }

  std::optional<WindowInfo> window_info(WindowId window) const override;
  std::optional<PixelRect> webview_bounds(WebViewId webview) const override;
  std::vector<MonitorInfo> monitors() const override;
  std::pair<double, double> cursor_position() const override;
  void toggle_maximize(WindowId window) override {
    auto it = windows_.find(window);
    if (it == windows_.end() || !gtk_window_get_resizable(it->second->window)) return;
    WindowRecord& record = *it->second;
    record.maximized ? gtk_window_unmaximize(record.window) : gtk_window_maximize(record.window);
    record.maximized = !record.maximized;
  }
  Status<> open_with_system(const std::string& url_or_path) override;

  void set_clipboard_text(const std::string& text) override {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
  }

  std::optional<std::string> clipboard_text() override {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (text == nullptr) return std::nullopt;
    std::string out(text);
    g_free(text);
    return out;
  }

  int message_dialog(const std::string& title, const std::string& message, DialogKind kind,
                     DialogButtons buttons) override;
  Status<> open_with_program(const std::string& target, const std::string& program) override {
    return spawn_detached(program, target);
  }
  Status<> reveal_in_folder(const std::string& path) override { return reveal(path); }
  Status<> set_clipboard_html(const std::string& html,
                              const std::optional<std::string>& alt_text) override {
    return clipboard_set_html(html, alt_text);
  }
  Status<> set_clipboard_image(const RgbaImage& image) override {
    return clipboard_set_image(image);
  }
  std::optional<RgbaImage> clipboard_image() override { return clipboard_get_image(); }
  void clear_clipboard() override { clipboard_clear(); }
  void show_message_dialog(const MessageDialogSpec& desc, std::function<void(int)> done) override {
    show_message(dialog_parent(desc.parent), desc, std::move(done));
  }
  void show_file_dialog(const FileDialogSpec& desc,
                        std::function<void(FileDialogResult)> done) override {
    show_file_chooser(dialog_parent(desc.parent), desc, std::move(done));
  }

  void run() override {
    if (!quit_requested_) gtk_main();
  }

  void quit(int code) override {
    exit_code_ = code;
    quit_requested_ = true;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  int exit_code() const override { return exit_code_; }

  void post_to_main(std::function<void()> fn) override { post_main(std::move(fn)); }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);
  static void on_window_destroy(GtkWidget*, gpointer data);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data);
  static void on_view_destroy(GtkWidget*, gpointer data);
  static void on_first_allocate(GtkWidget* widget, GdkRectangle*, gpointer);
  static void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                   gpointer data);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data);

  ViewRecord* find_view(WebViewId id) {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.get();
  }
  void install_menu_bar(WindowRecord& record);
  void on_menu_action(WindowId window, MenuAction action, const std::string& id);
  WebKitWebView* focused_view(WindowRecord& record);
  // The given window, else the active one, else any; null without windows.
  GtkWindow* dialog_parent(WindowId window) const;

  GObjectPtr<WebKitWebContext> context_;
  std::map<std::string, std::unique_ptr<SchemeHandler>> schemes_;
  std::map<std::string, MessageHandler> message_handlers_;
  Callbacks callbacks_;
  std::map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  std::map<WebViewId, std::unique_ptr<ViewRecord>> views_;
  std::uint64_t next_id_ = 1;
  std::optional<MenuSpec> menu_;
  bool quit_requested_ = false;
  int exit_code_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the platform
};

// ---- scheme requests ------------------------------------------------------------------------

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& handler = *static_cast<std::unique_ptr<SchemeHandler>*>(data);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto id = static_cast<WebViewId>(
      view != nullptr ? GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(view), kViewIdKey)) : 0);
  auto shared = std::make_shared<GtkSchemeRequest>(request, id, view_alive);
  GtkSchemeRequest::start(std::move(shared), *handler);
}

// ---- windows --------------------------------------------------------------------------------

Expected<WindowId> GtkPlatform::create_window(const WindowSpec& desc) {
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

  WindowRecord* raw = record.get();
  g_signal_connect(record->window, "delete-event", G_CALLBACK(on_delete_event), raw);
  g_signal_connect(record->window, "destroy", G_CALLBACK(on_window_destroy), raw);
  g_signal_connect(record->window, "window-state-event", G_CALLBACK(on_window_state), raw);
  windows_[id] = std::move(record);
  if (menu_) install_menu_bar(*raw);
  if (desc.visible) {
    // Shown once the caller has added the web view (same main-loop turn), so the window opens
    // at its full size and is centred as such.
    post_main([this, alive = std::weak_ptr<int>(alive_), id, focus = desc.focus] {
      if (alive.expired()) return;  // the platform is gone
      auto it = windows_.find(id);
      if (it == windows_.end()) return;
      gtk_widget_show_all(GTK_WIDGET(it->second->window));
      if (!focus) return;
      gtk_window_present(it->second->window);
      if (!it->second->views.empty()) {
        if (ViewRecord* view = find_view(it->second->views.front())) {
          gtk_widget_grab_focus(GTK_WIDGET(view->view));
        }
      }
    });
  }
  return id;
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

gboolean GtkPlatform::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  GtkPlatform* self = record->platform;
  if (!self->callbacks_.on_close_requested) return FALSE;  // GTK destroys the window
  self->callbacks_.on_close_requested(record->id);
  return TRUE;
}

void GtkPlatform::on_window_destroy(GtkWidget*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  GtkPlatform* self = record->platform;
  const WindowId id = record->id;
  for (WebViewId view : record->views) {
    auto it = self->views_.find(view);
    if (it == self->views_.end()) continue;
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
  record->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  record->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  record->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

// ---- web views ------------------------------------------------------------------------------

Expected<WebViewId> GtkPlatform::create_webview(WindowId window, const WebViewSpec& desc) {
  auto win = windows_.find(window);
  if (win == windows_.end()) return unexpected(std::string("no such window"));
  const WebViewId id = next_id_++;
  auto record = std::make_unique<ViewRecord>();
  record->platform = this;
  record->id = id;
  record->window = window;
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

void GtkPlatform::on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer data) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was ended";
  std::fprintf(stderr, "orvel: the web process of web view %llu %s\n",
               static_cast<unsigned long long>(static_cast<ViewRecord*>(data)->id), why);
}

void GtkPlatform::on_view_destroy(GtkWidget*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  GtkPlatform* self = record->platform;
  const WebViewId id = record->id;
  auto win = self->windows_.find(record->window);
  if (win != self->windows_.end()) std::erase(win->second->views, id);
  live_views().erase(id);
  g_signal_handlers_disconnect_by_data(record->view, record);
  self->views_.erase(id);  // frees record
}

gboolean GtkPlatform::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  GtkPlatform* self = record->platform;
  auto handler = self->message_handlers_.find(webkit_user_message_get_name(message));
  if (handler == self->message_handlers_.end()) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(mssb)"))) return TRUE;
  const gchar* text = nullptr;
  const gchar* frame_url = nullptr;
  gboolean main_frame = FALSE;
  g_variant_get(params, "(m&s&sb)", &text, &frame_url, &main_frame);
  ScriptMessage script_message;
  script_message.webview = record->id;
  script_message.frame_url = frame_url;
  script_message.main_frame = main_frame != FALSE;
  if (text != nullptr) script_message.text = std::string(text);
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
  if (cb.on_nav_button) cb.on_nav_button(nav.webview, nav.button, nav.pressed, nav.x, nav.y);
  if (cb.on_nav_button_event) cb.on_nav_button_event(nav);
  if (!cb.on_nav_button && !cb.on_nav_button_event && !nav.pressed) {
    nav.button == 3 ? self->go_back(nav.webview) : self->go_forward(nav.webview);
  }
  return TRUE;  // WebKit's own back/forward stays out
}

// ---- menu actions ---------------------------------------------------------------------------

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

// ---- window and screen queries --------------------------------------------------------------

PixelRect physical(const GdkRectangle& r, int scale) {
  return PixelRect{r.x * scale, r.y * scale,
                   static_cast<std::uint32_t>(std::max(0, r.width)) * scale,
                   static_cast<std::uint32_t>(std::max(0, r.height)) * scale};
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
  MonitorInfo info;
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

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  gboolean dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
               nullptr);
  if (theme != nullptr) {
    gchar* lower = g_ascii_strdown(theme, -1);
    dark = dark || std::strstr(lower, "dark") != nullptr;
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
  info.fullscreen = record.fullscreen;
  info.minimized = record.minimized;
  info.maximized = record.maximized;
  info.focused = gtk_window_is_active(record.window);
  info.decorated = gtk_window_get_decorated(record.window);
  info.resizable = gtk_window_get_resizable(record.window);
  info.closable = gtk_window_get_deletable(record.window);
  info.visible = gtk_widget_get_visible(widget);
  info.enabled = gtk_widget_get_sensitive(widget);
  info.dark = prefers_dark();

  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  GtkAllocation content;
  gtk_widget_get_allocation(widget, &content);
  GdkRectangle inner{0, 0, content.width, content.height};
  GdkRectangle outer = inner;
  if (gdk_window != nullptr) {
    gdk_window_get_origin(gdk_window, &inner.x, &inner.y);
    gdk_window_get_frame_extents(gdk_window, &outer);
    if (!record.views.empty()) {
      if (auto found = views_.find(record.views.front()); found != views_.end()) {
        GtkWidget* view = GTK_WIDGET(found->second->view);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(view, widget, 0, 0, &x, &y);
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
  info.inner = physical(inner, scale);
  info.outer = physical(outer, scale);
  return info;
}

std::optional<PixelRect> GtkPlatform::webview_bounds(WebViewId webview) const {
  auto it = views_.find(webview);
  if (it == views_.end()) return std::nullopt;
  GtkWidget* view = GTK_WIDGET(it->second->view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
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
  if (pointer == nullptr) return {0, 0};
  double x = 0, y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {x * scale, y * scale};
}

// ---- system services ------------------------------------------------------------------------

Status<> GtkPlatform::open_with_system(const std::string& url_or_path) {
  auto uri = to_uri(url_or_path);
  if (!uri) return unexpected(uri.error());
  return open_uri(*uri);
}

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

}  // namespace
}  // namespace gtk

Expected<std::unique_ptr<Platform>> create_system_platform() {
  gtk::mark_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) {
    return unexpected(std::string("cannot open the display"));
  }
  auto extension_dir = gtk::find_extension_dir();
  if (!extension_dir) {
    return unexpected(std::string("the web-process extension ") + gtk::kExtensionDir + "/" +
                      gtk::kExtensionFile + " is missing beside the program");
  }
  gtk::GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
  webkit_web_context_set_web_extensions_directory(context.get(), extension_dir->c_str());
  return std::unique_ptr<Platform>(std::make_unique<gtk::GtkPlatform>(std::move(context)));
}

}  // namespace orvel::platform
