// The platform without a display, for unit tests. It records what the shell asks of it
// (windows, web views, scripts, menu bar, clipboard, opened URLs, dialogs) and lets a test play
// the web view's part: scheme requests, script messages, mouse buttons and menu activations are
// injected through the public helpers below.
//
// Threads: like the real platform, everything runs on the thread that calls run() or
// run_pending() ("main"), except post_to_main and SchemeRequest::finish, which are thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "shell/platform/platform.h"

namespace orvel::platform {

class HeadlessPlatform;

// A scheme request made by a test. The handler answers through finish(): on the main thread the
// answer is delivered at once, from another thread it is posted to the main queue (deliver it
// with run_pending()), and it is dropped when the request was cancelled or the web view is gone
// by then. The test reads the answer with the accessors, which are thread-safe. The request must
// not be finished after its platform is gone.
class HeadlessSchemeRequest final : public SchemeRequest,
                                    public std::enable_shared_from_this<HeadlessSchemeRequest> {
 public:
  HeadlessSchemeRequest(HeadlessPlatform* owner, WebViewId webview, std::string method,
                        std::string uri, HeaderList headers, std::vector<std::uint8_t> body);

  WebViewId webview() const override { return webview_; }
  const std::string& method() const override { return method_; }
  const std::string& uri() const override { return uri_; }
  const HeaderList& headers() const override { return headers_; }
  std::vector<std::uint8_t> take_body() override;
  void finish(int status, HeaderList headers, std::vector<std::uint8_t> body) override;
  void abandon() override;

  // Like the web view cancelling the request (navigation): a later finish() is dropped.
  void cancel();

  bool finished() const;   // answered and delivered
  bool abandoned() const;  // ended as a failed load
  bool dropped() const;    // answered after cancel or after the web view went away
  int finish_count() const;
  int status() const;
  HeaderList response_headers() const;
  std::vector<std::uint8_t> response_body() const;
  std::string response_text() const;
  // The first response header of that name (case-insensitive), if any.
  std::optional<std::string> response_header(const std::string& name) const;
  // Blocks until finish() was called or the timeout passes; true when it was.
  bool wait(std::chrono::milliseconds timeout) const;

 private:
  void deliver(int status, HeaderList headers, std::vector<std::uint8_t> body);

  HeadlessPlatform* owner_;
  WebViewId webview_;
  std::string method_;
  std::string uri_;
  HeaderList headers_;
  std::vector<std::uint8_t> body_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool cancelled_ = false;
  bool called_ = false;  // finish() was called
  bool finished_ = false;
  bool dropped_ = false;
  bool abandoned_ = false;
  int finish_count_ = 0;
  int status_ = 0;
  HeaderList response_headers_;
  std::vector<std::uint8_t> response_body_;
};

// Records what it is asked to start instead of starting it. Any thread.
class HeadlessLauncher final : public Launcher {
 public:
  Status<> open_with_system(const std::string& target) override;
  Status<> open_with_program(const std::string& target,
                             const std::vector<std::string>& program) override;

  // Makes every start fail with this text (nullopt: succeed again).
  void fail_with(std::optional<std::string> error);
  // The error starts fail with now, if any.
  std::optional<std::string> error() const;
  std::vector<std::string> opened() const;
  std::vector<std::pair<std::string, std::vector<std::string>>> opened_with() const;

 private:
  mutable std::mutex mu_;  // guards everything below
  std::vector<std::string> opened_;
  std::optional<std::string> error_;
  std::vector<std::pair<std::string, std::vector<std::string>>> opened_with_;
};

class HeadlessPlatform final : public Platform {
 public:
  struct WindowRecord {
    WindowDesc desc;
    bool alive = true;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    std::vector<WebViewId> webviews;
    std::optional<MenuDesc> menu;  // the window's own menu bar
  };
  // A context menu shown and not yet closed.
  struct Popup {
    WindowId window = 0;
    WebViewId page = 0;
    MenuDesc menu;
    std::optional<std::pair<double, double>> at;
    std::function<void()> done;
  };
  struct WebViewRecord {
    WindowId window = 0;
    WebViewDesc desc;
    bool alive = true;
    std::vector<std::string> history;  // loaded URLs; index points at the current one
    std::size_t index = 0;
    std::vector<std::string> evaluated;  // scripts, in order
    std::vector<std::string> editing;    // editing commands run in it ("Copy", ...)
  };

  HeadlessPlatform();

  // True on the thread that created the platform.
  bool on_main_thread() const;

  // ---- Platform ----
  void register_scheme(const std::string& scheme, bool secure, SchemeHandler handler) override;
  void register_message_handler(const std::string& name, MessageHandler handler) override;
  Status<> allow_tls_certificate_pem(const std::string& pem_text, const std::string& host) override;
  void set_callbacks(Callbacks callbacks) override;
  Expected<WindowId> create_window(const WindowDesc& desc) override;
  Expected<WebViewId> create_webview(WindowId window, const WebViewDesc& desc) override;
  void close_window(WindowId window) override;
  void destroy_window(WindowId window) override;
  void set_menu_bar(const MenuDesc& menu) override;
  void set_window_menu_bar(WindowId window, std::optional<MenuDesc> menu) override;
  void popup_menu(WindowId window, WebViewId page, const MenuDesc& menu,
                  std::optional<std::pair<double, double>> at, std::function<void()> done) override;
  void evaluate_script(WebViewId webview, const std::string& script) override;
  void go_back(WebViewId webview) override;
  void go_forward(WebViewId webview) override;
  std::string webview_url(WebViewId webview) const override;
  bool webview_exists(WebViewId webview) const override;
  std::optional<WindowInfo> window_info(WindowId window) const override;
  std::optional<PixelRect> webview_bounds(WebViewId webview) const override;
  std::vector<MonitorInfo> monitors() const override { return monitors_; }
  std::pair<double, double> cursor_position() const override { return cursor_; }
  void toggle_maximize(WindowId window) override;
  void set_minimized(WindowId window, bool minimized) override;
  void toggle_fullscreen(WindowId window) override;
  // Records the command's name ("Copy", "SelectAll", ...) with the window's first web view.
  void edit_in_window(WindowId window, EditCommand command) override;
  void show_about(WindowId window) override;
  std::shared_ptr<Launcher> launcher() override { return launcher_; }
  // Answers later, from the main queue (run_pending).
  void reveal_in_folder(const std::string& path, std::function<void(Status<>)> done) override;
  void set_clipboard_text(const std::string& text) override;
  // The readers answer later, from the main queue, with the contents at the time of the call.
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override;
  Status<> set_clipboard_html(const std::string& html,
                              const std::optional<std::string>& alt_text) override;
  Status<> set_clipboard_image(const RgbaImage& image) override;
  void read_clipboard_image(std::function<void(ClipboardImageRead)> done) override;
  void clear_clipboard() override;
  void show_message_dialog(const MessageDialogDesc& desc, std::function<void(int)> done) override;
  void show_file_dialog(const FileDialogDesc& desc,
                        std::function<void(FileDialogResult)> done) override;
  // Answers at once, in the order the dialogs and menus were shown.
  void dismiss_page(WebViewId page) override;
  void run() override;
  void quit(int code) override;
  int exit_code() const override { return exit_code_; }
  void post_to_main(std::function<void()> fn) override;

  // ---- what a test plays ----
  // Calls the handler registered for the URI's scheme; nullptr when none is registered.
  std::shared_ptr<HeadlessSchemeRequest> inject_scheme_request(WebViewId webview,
                                                               const std::string& method,
                                                               const std::string& uri,
                                                               HeaderList headers = {},
                                                               std::vector<std::uint8_t> body = {});
  // Delivers a script message to the handler of that name; false when none is registered or
  // the web view does not exist. The first form posts from an ordinary document loaded from
  // frame_url: its origin is the URL's scheme, host and port ("null" when it has none).
  bool post_message(const std::string& handler, WebViewId webview, std::string frame_url,
                    bool main_frame, std::optional<std::string> text);
  bool post_message(const std::string& handler, ScriptMessage message);
  // A back (3) or forward (4) mouse button event over a web view.
  void press_nav_button(const NavButtonEvent& event);
  // Activates the menu bar item with this id as if chosen in the given window (its own bar,
  // else the application's), reporting it through on_menu_action; false when no such item exists
  // or it is disabled.
  bool activate_menu_item(const std::string& id, WindowId window);
  // Closes the oldest open context menu, first activating its item `id` when given; false when
  // no menu is open (or it has no such enabled item).
  bool close_popup(const std::optional<std::string>& id = std::nullopt);
  // A navigation of the web view (a new history entry, forward entries dropped); the old
  // document is reported as ended.
  void navigate(WebViewId webview, const std::string& url);
  // The web view's web process ends: its document is reported as ended (it stays on the same
  // address, with no page, until it is navigated again).
  void end_web_process(WebViewId webview);
  // A change of a live window, reported as the windowing system would (resize, move, focus...).
  void report_window_event(WindowId window, const WindowEvent& event);
  // Runs the queued work, including work queued meanwhile; returns how much ran.
  std::size_t run_pending();
  // The screen as the platform reports it: one 1920 x 1080 monitor at scale 1 by default.
  void set_monitors(std::vector<MonitorInfo> monitors) { monitors_ = std::move(monitors); }
  void set_cursor_position(double x, double y) { cursor_ = {x, y}; }
  // Answers the oldest open dialog of that kind; false when none is open. A window's dialogs are
  // dismissed when it is destroyed.
  bool answer_message_dialog(int button);
  bool answer_file_dialog(FileDialogResult result);
  // Makes open_with_system, open_with_program and reveal_in_folder fail with this text
  // (nullopt: succeed again).
  void fail_open_with(std::optional<std::string> error) { launcher_->fail_with(std::move(error)); }
  // The clipboard then offers an image that cannot be decoded (until it is next written).
  void offer_undecodable_image() {
    clear_clipboard();
    undecodable_image_ = true;
  }

  // ---- what a test reads ----
  const std::map<WindowId, WindowRecord>& windows() const { return windows_; }
  const std::map<WebViewId, WebViewRecord>& webviews() const { return webviews_; }
  const WindowRecord* window(WindowId id) const;
  const WebViewRecord* webview(WebViewId id) const;
  // Forgets the scripts evaluated in the web view so far (a long run keeps none).
  void forget_scripts(WebViewId id);
  const std::optional<MenuDesc>& menu_bar() const { return menu_; }
  // The bar the window shows: its own, else the application's.
  const std::optional<MenuDesc>& menu_bar_of(WindowId window) const;
  const std::vector<Popup>& popups() const { return popups_; }
  // Targets opened with the system's opener (copies: starts may come from any thread).
  std::vector<std::string> opened() const { return launcher_->opened(); }
  // Targets and the program each was opened with.
  std::vector<std::pair<std::string, std::vector<std::string>>> opened_with() const {
    return launcher_->opened_with();
  }
  const std::vector<std::string>& revealed() const { return revealed_; }
  const std::optional<std::string>& clipboard_html() const { return clipboard_html_; }
  const std::optional<std::string>& clipboard_text() const { return clipboard_; }
  const std::optional<RgbaImage>& clipboard_image() const { return clipboard_image_; }
  // Dialogs shown so far (answered or not), and how many wait for an answer.
  const std::vector<MessageDialogDesc>& message_dialogs() const { return message_dialogs_; }
  const std::vector<FileDialogDesc>& file_dialogs() const { return file_dialogs_; }
  std::size_t open_dialogs() const { return pending_messages_.size() + pending_files_.size(); }
  const std::vector<std::pair<std::string, bool>>& schemes() const { return schemes_; }
  const std::vector<std::pair<std::string, std::string>>& tls_allowed() const {
    return tls_allowed_;
  }
  bool running() const { return running_; }
  bool quit_requested() const { return quit_requested_; }
  bool about_shown() const { return about_shown_; }

 private:
  bool take_one(std::function<void()>& fn, bool wait);
  void report_menu_action(const MenuItemDesc& item, WindowId window);

  std::map<std::string, SchemeHandler> scheme_handlers_;
  std::vector<std::pair<std::string, bool>> schemes_;
  std::map<std::string, MessageHandler> message_handlers_;
  std::vector<std::pair<std::string, std::string>> tls_allowed_;
  Callbacks callbacks_;
  std::map<WindowId, WindowRecord> windows_;
  std::map<WebViewId, WebViewRecord> webviews_;
  std::uint64_t next_id_ = 1;
  std::optional<MenuDesc> menu_;
  std::vector<Popup> popups_;
  std::optional<std::string> clipboard_;
  std::shared_ptr<HeadlessLauncher> launcher_ = std::make_shared<HeadlessLauncher>();
  std::vector<std::string> revealed_;
  std::optional<std::string> clipboard_html_;
  std::optional<RgbaImage> clipboard_image_;
  bool undecodable_image_ = false;
  std::vector<MessageDialogDesc> message_dialogs_;
  std::vector<FileDialogDesc> file_dialogs_;
  struct PendingMessage {
    MessageDialogDesc desc;
    std::function<void(int)> done;
  };
  struct PendingFile {
    FileDialogDesc desc;
    std::function<void(FileDialogResult)> done;
  };
  // Answers as dismissed the open dialogs, then the open menus, that `gone` picks (by the window
  // they are attached to and the page they were shown for).
  void dismiss_where(const std::function<bool(WindowId parent, WebViewId page)>& gone);
  std::deque<PendingMessage> pending_messages_;
  std::deque<PendingFile> pending_files_;
  bool about_shown_ = false;
  std::vector<MonitorInfo> monitors_ = {
      MonitorInfo{"headless", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1.0, true}};
  std::pair<double, double> cursor_ = {0, 0};

  std::thread::id main_thread_;
  std::mutex queue_mu_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
  bool quit_requested_ = false;  // guarded by queue_mu_ once run() started
  bool running_ = false;
  int exit_code_ = 0;
};

}  // namespace orvel::platform
