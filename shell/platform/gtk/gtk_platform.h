// The GTK platform's own class, shared by the files that implement it one concern each:
// gtk_platform.cc (context, schemes, main loop), windows.cc, webviews.cc, window_menus.cc,
// screens.cc, clipboard.cc, dialogs.cc and openers.cc. Private to this folder.
//
// Ownership: GTK owns the toplevel windows and their children (they go with
// gtk_widget_destroy); the records below only point at them and are erased by the widgets'
// "destroy" handlers. Everything else is held through GObjectPtr.
//
// Threads: main thread only, except post_to_main and GtkSchemeRequest::finish.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/gtk/web_process_restarts.h"
#include "shell/platform/page_batch.h"
#include "shell/platform/platform.h"

namespace orvel::platform::gtk {

// The key under which each WebKitWebView carries its WebViewId.
inline constexpr const char* kViewIdKey = "orvel-webview-id";

// Ids of the web views that exist; read by scheme answers that arrive late (main thread).
std::set<WebViewId>& live_views();
bool view_alive(WebViewId id);

// Whether the GTK theme is a dark one (screens.cc).
bool prefers_dark();

// True when ORVEL_E2E is "1": the end-to-end tests read the menu bar and console from stderr.
bool e2e_mode();

class GtkPlatform;

struct WindowRecord {
  GtkPlatform* platform;
  WindowId id;
  GtkWindow* window;  // owned by GTK
  GtkBox* box;
  GtkWidget* menu_bar = nullptr;
  GObjectPtr<GtkAccelGroup> accel_group;
  std::optional<MenuDesc> own_menu;  // the window's own bar; else the application's
  std::vector<WebViewId> views;
  int content_width;  // the first web view's size when the window opens
  int content_height;
  std::string label;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool above = false;  // kept above other windows
  // What was last reported to the shell (window_events.cc); nothing before the first layout.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> reported_size;
  std::optional<std::pair<std::int32_t, std::int32_t>> reported_position;
  int reported_scale = 0;
};

struct ViewRecord {
  GtkPlatform* platform;
  WebViewId id;
  WindowId window;
  WebKitWebView* view;  // owned by its window
  GObjectPtr<WebKitUserContentManager> content;
  unsigned held = 0;  // nav buttons held, as DOM button bits (8 back, 16 forward)
  int last_clicks = 1;
  std::string home_url;         // the page it was created with, loaded again after a crash
  WebProcessRestarts restarts;  // how often its web process has ended lately
};

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(GObjectPtr<WebKitWebContext> context);
  ~GtkPlatform() override;

  // gtk_platform.cc
  void register_scheme(const std::string& scheme, bool secure, SchemeHandler handler) override;
  void register_message_handler(const std::string& name, MessageHandler handler) override;
  Status<> allow_tls_certificate_pem(const std::string& pem_text, const std::string& host) override;
  void set_callbacks(Callbacks callbacks) override;
  void run() override;
  void quit(int code) override;
  int exit_code() const override;
  void post_to_main(std::function<void()> fn) override;

  // windows.cc
  Expected<WindowId> create_window(const WindowDesc& desc) override;
  void close_window(WindowId window) override;
  void destroy_window(WindowId window) override;
  void toggle_maximize(WindowId window) override;

  // webviews.cc
  Expected<WebViewId> create_webview(WindowId window, const WebViewDesc& desc) override;
  void evaluate_script(WebViewId webview, const std::string& script) override;
  void go_back(WebViewId webview) override;
  void go_forward(WebViewId webview) override;
  std::string webview_url(WebViewId webview) const override;
  bool webview_exists(WebViewId webview) const override;

  // window_menus.cc
  void set_menu_bar(const MenuDesc& menu) override;
  void set_window_menu_bar(WindowId window, std::optional<MenuDesc> menu) override;
  void popup_menu(WindowId window, WebViewId page, const MenuDesc& menu,
                  std::optional<std::pair<double, double>> at, std::function<void()> done) override;
  void set_minimized(WindowId window, bool minimized) override;
  void toggle_fullscreen(WindowId window) override;
  void edit_in_window(WindowId window, EditCommand command) override;
  void show_about(WindowId window) override;

  // screens.cc
  std::optional<WindowInfo> window_info(WindowId window) const override;
  std::optional<PixelRect> webview_bounds(WebViewId webview) const override;
  std::vector<MonitorInfo> monitors() const override;
  std::pair<double, double> cursor_position() const override;

  // openers.cc
  std::shared_ptr<Launcher> launcher() override { return launcher_; }
  void reveal_in_folder(const std::string& path, std::function<void(Status<>)> done) override;

  // clipboard.cc
  void set_clipboard_text(const std::string& text) override;
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override;
  Status<> set_clipboard_html(const std::string& html,
                              const std::optional<std::string>& alt_text) override;
  Status<> set_clipboard_image(const RgbaImage& image) override;
  void read_clipboard_image(std::function<void(ClipboardImageRead)> done) override;
  void clear_clipboard() override;

  // dialogs.cc
  void show_message_dialog(const MessageDialogDesc& desc, std::function<void(int)> done) override;
  void show_file_dialog(const FileDialogDesc& desc,
                        std::function<void(FileDialogResult)> done) override;
  void dismiss_page(WebViewId page) override;

 private:
  std::shared_ptr<Launcher> launcher_;
  // gtk_platform.cc
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  // windows.cc
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);
  static void on_window_destroy(GtkWidget*, gpointer data);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data);
  // window_events.cc
  void watch_window(WindowRecord& record);
  void watch_theme();
  void report_geometry(WindowRecord& record);
  void report(WindowId window, const WindowEvent& event);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data);
  static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer data);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data);
  static void on_scale_notify(GObject*, GParamSpec*, gpointer data);
  static void on_theme_notify(GObject*, GParamSpec*, gpointer data);
  // webviews.cc
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static void on_view_destroy(GtkWidget*, gpointer data);
  static void on_first_allocate(GtkWidget* widget, GdkRectangle*, gpointer);
  static void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                   gpointer data);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data);
  // Hides the view behind a short message once its page has stopped coming back.
  void show_page_failure(ViewRecord& record);
  // Evaluates the view's waiting batch, if any; every waiting batch, once the turn is over.
  void send_batch(WebViewId view);
  void send_batches();

  ViewRecord* find_view(WebViewId id) {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.get();
  }
  // window_menus.cc
  void install_menu_bar(WindowRecord& record);
  void on_menu_action(WindowId window, MenuAction action, const std::string& id);
  const MenuDesc* menu_of(const WindowRecord& record) const;
  WebKitWebView* focused_view(WindowRecord& record);
  // dialogs.cc: the given window, else the active one, else any; null without windows.
  GtkWindow* dialog_parent(WindowId window) const;
  // dialogs.cc: a dialog or context menu shown for a page, until it is destroyed.
  void track_for_page(WebViewId page, GtkWidget* widget);
  static void on_page_widget_destroy(GtkWidget* widget, gpointer data);

  GObjectPtr<WebKitWebContext> context_;
  std::map<std::string, std::unique_ptr<SchemeHandler>> schemes_;
  std::map<std::string, MessageHandler> message_handlers_;
  Callbacks callbacks_;
  std::map<WindowId, std::unique_ptr<WindowRecord>> windows_;
  std::map<WebViewId, std::unique_ptr<ViewRecord>> views_;
  std::uint64_t next_id_ = 1;
  std::optional<MenuDesc> menu_;
  bool quit_requested_ = false;
  int exit_code_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the platform
  std::multimap<WebViewId, GtkWidget*> page_widgets_;      // open dialogs and context menus
  PendingBatches batches_;  // batch scripts waiting for the end of this main-loop turn
  // The main-loop turn that last sent a batch script at once.
  std::uint64_t batch_turn_ = UINT64_MAX;
  bool theme_watched_ = false;
};

}  // namespace orvel::platform::gtk
