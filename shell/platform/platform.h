// The one interface between the shell and the windowing system. Nothing above this layer sees
// a GTK or WebKit type; nothing in it knows a command. Two implementations: gtk/ (GTK 3 +
// WebKitGTK 4.1, used by the program) and headless/ (unit tests, no display).
//
// Threads: every method runs on the main thread, except post_to_main, SchemeRequest::finish and
// the Launcher's, which may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/base/types.h"

namespace orvel::platform {

using WindowId = std::uint64_t;
using orvel::WebViewId;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// 8-bit RGBA pixels, row after row, no padding: rgba.size() == width * height * 4.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// ---- menus ---------------------------------------------------------------------------------

// What a menu item stands for. The platform only reports that an item was chosen
// (Callbacks::on_menu_action); what that does is decided above it, once for every platform.
enum class MenuAction {
  None,
  Custom,  // one of the page's items, known by its id
  About,
  Services,
  Hide,
  HideOthers,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Zoom,
  ShowAll,  // every window of the program shown again
};

// The editing commands of the standard menu items, run in a web view.
enum class EditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuItemDesc {
  std::string id;
  std::string text;         // "&" marks the mnemonic, "&&" is a literal "&"
  std::string accelerator;  // e.g. "Cmd+Shift+Z"; Cmd maps to Ctrl here
  MenuAction action = MenuAction::None;
  bool separator = false;
  bool enabled = true;
  std::vector<MenuItemDesc> submenu;  // non-empty or is_submenu: a submenu
  bool is_submenu = false;
  std::optional<bool> checked;  // a check item, with its state
  std::string icon_name;        // an icon of the desktop's icon theme; none when the theme lacks it
  std::optional<RgbaImage> icon;
};

// What the About item shows.
struct AboutInfo {
  std::string name;
  std::string version;
};

struct MenuDesc {
  std::vector<MenuItemDesc> menus;  // top-level submenus, left to right
  AboutInfo about;
};

// ---- windows and web views -----------------------------------------------------------------

struct WindowDesc {
  std::string label;
  std::string title;
  int width = 800;  // content size, logical pixels
  int height = 600;
  bool center = false;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool drag_drop = false;  // file drag-and-drop handler on the web view
};

struct WebViewDesc {
  std::string label;
  std::string url;                        // loaded once the view exists
  std::vector<std::string> user_scripts;  // at document start, main frame only, in order
  bool automation = false;
};

// One request on a custom URL scheme. finish() may be called from any thread, at most once;
// the answer is dropped when the request was cancelled or its web view is gone.
class SchemeRequest {
 public:
  virtual ~SchemeRequest() = default;
  virtual WebViewId webview() const = 0;
  virtual const std::string& method() const = 0;
  virtual const std::string& uri() const = 0;
  virtual const HeaderList& headers() const = 0;
  // The request body, read whole; moved out once.
  virtual std::vector<std::uint8_t> take_body() = 0;
  virtual void finish(int status, HeaderList headers, std::vector<std::uint8_t> body) = 0;
  // Ends the request as a failed load, without an answer: the page sees a network error, no
  // status and no body. Counts as the one finish. Main thread.
  virtual void abandon() = 0;
};

using SchemeHandler = std::function<void(std::shared_ptr<SchemeRequest>)>;

// A script message posted by a page: the web view, the URL of the frame that posted it (empty
// when it cannot be known), whether that frame is the main frame, the message text (absent
// when the page posted something other than a string, or a string with no UTF-8 form such as
// one holding a lone surrogate), and the origin of the posting frame's document as the page
// itself serialises it (`self.origin`): "null" when the origin is opaque (a sandboxed frame, a
// data: URL), the parent's origin for srcdoc and about:blank frames, the creator's for blob:
// URLs; empty when it cannot be known. The text is the platform's own and lives only for the
// handler's call: a large message is not copied on its way in.
struct ScriptMessage {
  WebViewId webview = 0;
  std::string frame_url;
  bool main_frame = false;
  std::optional<std::string_view> text;
  std::string frame_origin;
};
using MessageHandler = std::function<void(const ScriptMessage&)>;

// ---- window and screen queries ------------------------------------------------------------
// Positions and sizes in physical pixels on the virtual desktop (logical pixels times the
// scale factor).

struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct MonitorInfo {
  std::optional<std::string> name;  // absent when the system reports none
  PixelRect bounds;
  PixelRect work_area;  // the part not covered by panels
  double scale_factor = 1;
  bool primary = false;
};

struct WindowInfo {
  std::string label;
  std::string title;
  double scale_factor = 1;
  PixelRect inner;  // the content area: where the web view lives, below the menu bar
  PixelRect outer;  // the whole window with its frame and menu bar
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
  bool dark = false;                   // the window's appearance: dark, or else light
  std::optional<MonitorInfo> monitor;  // the monitor that holds it
};

// A clipboard image read: the image, nullopt when the clipboard offers none, or an error when
// the image it offers cannot be decoded.
using ClipboardImageRead = Expected<std::optional<RgbaImage>>;

enum class DialogKind { Info, Warning, Error };

// A press or release of the back (3) or forward (4) mouse button over a web view.
struct NavButtonEvent {
  WebViewId webview = 0;
  int button = 3;
  bool pressed = true;
  double x = 0;  // in the web view, logical pixels
  double y = 0;
  unsigned buttons = 0;  // buttons held after the event, as the DOM counts them (1, 2, 4, 8, 16)
  int click_count = 1;
  bool ctrl = false;
  bool meta = false;  // the Super key here
  bool shift = false;
  bool alt = false;
};

struct MessageDialogDesc {
  std::string title;    // the bold text
  std::string message;  // the informative text below it
  DialogKind kind = DialogKind::Info;
  std::vector<std::string> buttons;  // in order; the first is the default ("OK" when empty)
  WindowId parent = 0;               // attached to this window when it exists
  WebViewId page = 0;                // shown for this web view's page: dismiss_page() closes it
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogDesc {
  bool save = false;  // a save dialog, else an open dialog
  std::string title;
  std::vector<FileFilter> filters;  // their extensions together are the files offered
  bool multiple = false;            // open: several may be chosen
  bool directory = false;           // open: folders, not files
  std::string default_path;         // an existing folder to start in, else a parent folder + a name
  std::optional<bool> can_create_directories;
  WindowId parent = 0;
  WebViewId page = 0;  // shown for this web view's page: dismiss_page() closes it
};

// The chosen paths (absolute), or nullopt when the dialog was cancelled.
using FileDialogResult = std::optional<std::vector<std::string>>;

// A change of a window that the shell reports to the page. Sizes and positions in physical
// pixels; a size or position is reported only when it differs from the last one reported.
struct WindowEvent {
  enum class Kind { Resized, Moved, Focused, Blurred, ScaleChanged, ThemeChanged };
  Kind kind = Kind::Resized;
  std::uint32_t width = 0;  // Resized, ScaleChanged: the inner size
  std::uint32_t height = 0;
  std::int32_t x = 0;  // Moved: the window's position
  std::int32_t y = 0;
  double scale_factor = 1;  // ScaleChanged
  bool dark = false;        // ThemeChanged
};

struct Callbacks {
  std::function<void(WindowId)> on_close_requested;  // default: close the window
  std::function<void(WindowId)> on_window_destroyed;
  // An enabled item of a menu bar or a context menu was chosen in the window: its action and id.
  std::function<void(WindowId, MenuAction, const std::string& id)> on_menu_action;
  // Buttons 3 and 4 of the mouse (back and forward), with the held buttons, click count and
  // modifier keys; pressed=false on release. Unset, the platform goes back or forward itself
  // on release.
  std::function<void(const NavButtonEvent&)> on_nav_button_event;
  // A window was resized, moved, focused or blurred, changed scale, or the theme changed.
  std::function<void(WindowId, const WindowEvent&)> on_window_event;
  // The web view's document has ended: its main frame committed a new one (a load, a reload, a
  // navigation), or its web process ended (a crash, a kill) and took the page with it.
  std::function<void(WebViewId)> on_document_ended;
};

// Starting other programs. Any thread: the commands start programs from their own threads,
// never from the main one.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the desktop's opener (xdg-open) with the target as its one argument: detached (own
  // session, standard streams on /dev/null, no other descriptor inherited), never waited for,
  // and without copying the calling process's memory. An error is the system's text; an
  // argument holding a NUL byte is refused with "Invalid argument (os error 22)".
  virtual Status<> open_with_system(const std::string& target) = 0;
  // The same with a program of the caller's choosing: program[0] (found on PATH) with the rest
  // of program and then the target as its arguments.
  virtual Status<> open_with_program(const std::string& target,
                                     const std::vector<std::string>& program) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Registers a URL scheme for every web view created afterwards. Secure schemes are
  // reachable from https pages.
  virtual void register_scheme(const std::string& scheme, bool secure, SchemeHandler handler) = 0;
  // Pages post to the handler "ipc" by calling window.__orvel_ipc_post__(text), a function
  // that every frame has (gtk/webext/ipc_extension.cc); the platform tells which frame called.
  virtual void register_message_handler(const std::string& name, MessageHandler handler) = 0;
  // Accepts one certificate, given as PEM text, for one host (test builds only); fails when the
  // text holds none.
  virtual Status<> allow_tls_certificate_pem(const std::string& pem_text,
                                             const std::string& host) = 0;
  virtual void set_callbacks(Callbacks callbacks) = 0;

  // A visible window shows once the current main-loop turn is over, with the web views
  // created in that turn: it opens at its full size.
  virtual Expected<WindowId> create_window(const WindowDesc& desc) = 0;
  virtual Expected<WebViewId> create_webview(WindowId window, const WebViewDesc& desc) = 0;
  virtual void close_window(WindowId window) = 0;    // raises the close request
  virtual void destroy_window(WindowId window) = 0;  // no request
  // The application's menu bar: every window shows it unless it has a bar of its own.
  virtual void set_menu_bar(const MenuDesc& menu) = 0;
  // A window's own menu bar; nullopt: the application's again.
  virtual void set_window_menu_bar(WindowId window, std::optional<MenuDesc> menu) = 0;
  // Shows the items of menu.menus as a context menu of the window for the page of web view
  // `page`, at a point of its content area (logical pixels) or at the pointer; done runs on the
  // main thread once the menu is closed, after any item it activated.
  virtual void popup_menu(WindowId window, WebViewId page, const MenuDesc& menu,
                          std::optional<std::pair<double, double>> at,
                          std::function<void()> done) = 0;
  virtual void evaluate_script(WebViewId webview, const std::string& script) = 0;
  virtual void go_back(WebViewId webview) = 0;
  virtual void go_forward(WebViewId webview) = 0;
  virtual std::string webview_url(WebViewId webview) const = 0;
  virtual bool webview_exists(WebViewId webview) const = 0;

  // Window and screen state (nullopt: no such window or web view).
  virtual std::optional<WindowInfo> window_info(WindowId window) const = 0;
  // The web view's place inside its window and its size.
  virtual std::optional<PixelRect> webview_bounds(WebViewId webview) const = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  // The mouse pointer on the desktop, physical pixels.
  virtual std::pair<double, double> cursor_position() const = 0;
  // Maximises a resizable window that is not maximised, restores one that is; a window that
  // is not resizable is left alone.
  virtual void toggle_maximize(WindowId window) = 0;
  // Minimises the window, or shows it again.
  virtual void set_minimized(WindowId window, bool minimized) = 0;
  // Fills the screen with the window, or ends that.
  virtual void toggle_fullscreen(WindowId window) = 0;
  // Runs an editing command in the window's focused web view (its first one when none has the
  // focus).
  virtual void edit_in_window(WindowId window, EditCommand command) = 0;
  // Shows the About dialog of the window's menu bar (the name and version of its AboutInfo).
  virtual void show_about(WindowId window) = 0;

  // System services. Nothing here waits: what has to wait answers through a callback, run
  // later on the main thread (never inside the call).
  //
  // Starts programs; the same object for the platform's life. Shared, so that a start still
  // running on another thread keeps it when the platform has gone.
  virtual std::shared_ptr<Launcher> launcher() = 0;
  // Shows the item (an absolute path) selected in the file manager's window on its folder, or
  // opens the folder when no file manager answers; done tells whether either was started.
  virtual void reveal_in_folder(const std::string& path, std::function<void(Status<>)> done) = 0;
  virtual void set_clipboard_text(const std::string& text) = 0;
  // done gets the clipboard's plain text, or nullopt when it holds none.
  virtual void read_clipboard_text(std::function<void(std::optional<std::string>)> done) = 0;
  virtual Status<> set_clipboard_html(const std::string& html,
                                      const std::optional<std::string>& alt_text) = 0;
  virtual Status<> set_clipboard_image(const RgbaImage& image) = 0;
  // done gets the clipboard's image as 8-bit RGBA, nullopt when it offers none, or an error when
  // it offers one that cannot be decoded.
  virtual void read_clipboard_image(std::function<void(ClipboardImageRead)> done) = 0;
  virtual void clear_clipboard() = 0;
  // Dialogs: done runs later on the main thread with the index of the chosen button (the last
  // one when the dialog is dismissed), or with the chosen paths.
  virtual void show_message_dialog(const MessageDialogDesc& desc,
                                   std::function<void(int)> done) = 0;
  virtual void show_file_dialog(const FileDialogDesc& desc,
                                std::function<void(FileDialogResult)> done) = 0;
  // Closes the dialogs and context menus shown for the web view's page (its `page`), which has
  // gone: each answers as if the user had dismissed it (a message dialog with its last button, a
  // file dialog with nothing chosen, a menu with no item), now or on a later turn of the loop.
  virtual void dismiss_page(WebViewId page) = 0;

  // Event loop.
  virtual void run() = 0;             // until quit()
  virtual void quit(int code) = 0;    // stop the loop; run() then returns
  virtual int exit_code() const = 0;  // the code given to quit()
  // Thread-safe: runs fn on the main thread, soon.
  virtual void post_to_main(std::function<void()> fn) = 0;
};

// The real platform for this system (GTK + WebKitGTK). Fails when no display can be opened or
// the web-process extension (orvel-webext/ beside the executable) is missing.
Expected<std::unique_ptr<Platform>> create_system_platform();

}  // namespace orvel::platform
