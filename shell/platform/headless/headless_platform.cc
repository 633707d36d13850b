/*
 * Keeps windows, web views, dialogs, popups and the clipboard as plain records in memory, so that
 * a program can run without a display. Helpers such as navigate, post_message and
 * answer_file_dialog play the user's or the page's part and reach the program through its
 * registered handlers and callbacks. Work for the main thread, the one that constructed the
 * platform, goes through one queue, which run drains until quit and run_pending drains without
 * waiting. A scheme request may be answered on another thread, and its answer then travels through
 * that queue too. Destroyed windows and views stay in their maps marked not alive, so finding an
 * id does not prove that it still exists.
 */
#include "shell/platform/headless/headless_platform.h"

#include <algorithm>
#include <cerrno>

#include "shell/support/base/ascii.h"
#include "shell/support/base/os_error.h"

namespace orvel::platform {
namespace {

// A program's arguments are C strings: one holding a NUL byte cannot be passed whole, and the
// starts refuse it as the GTK platform does.
bool holds_nul(const std::string& target, const std::vector<std::string>& program) {
  // The character overload of find is used, since a "\0" literal would be taken as an empty string
  // and match everywhere.
  const auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  return nul(target) || std::any_of(program.begin(), program.end(), nul);
}

}  // namespace

// ---- HeadlessSchemeRequest ------------------------------------------------------------------

HeadlessSchemeRequest::HeadlessSchemeRequest(HeadlessPlatform* owner, WebViewId webview,
                                             std::string method, std::string uri,
                                             HeaderList headers, std::vector<std::uint8_t> body)
    : owner_(owner),
      webview_(webview),
      method_(std::move(method)),
      uri_(std::move(uri)),
      headers_(std::move(headers)),
      body_(std::move(body)) {}

// Hands the body over without a copy, so a second call gets an empty vector.
std::vector<std::uint8_t> HeadlessSchemeRequest::take_body() { return std::move(body_); }

// May be called on any thread. The first call wins: later ones, and calls after abandon, are
// counted but change nothing.
void HeadlessSchemeRequest::finish(int status, HeaderList headers, std::vector<std::uint8_t> body) {
  {
    // The block ends the lock before deliver runs, because deliver takes mu_ itself.
    std::lock_guard lock(mu_);
    ++finish_count_;
    if (called_) return;  // at most once
    called_ = true;
  }
  if (owner_->on_main_thread()) {
    deliver(status, std::move(headers), std::move(body));
    return;
  }
  // The queued work keeps the request alive until the main thread has delivered the answer.
  owner_->post_to_main(
      [self = shared_from_this(), status, h = std::move(headers), b = std::move(body)]() mutable {
        self->deliver(status, std::move(h), std::move(b));
      });
}

// Runs on the main thread and settles the request one way or the other: the answer is stored, or
// it is dropped because the request was cancelled or its view is gone. Either outcome wakes wait.
void HeadlessSchemeRequest::deliver(int status, HeaderList headers,
                                    std::vector<std::uint8_t> body) {
  // Asked here and not in finish, so that a view destroyed while the answer was queued still
  // causes a drop.
  const bool alive = owner_->webview_exists(webview_);
  std::lock_guard lock(mu_);
  if (cancelled_ || !alive) {
    dropped_ = true;
  } else {
    finished_ = true;
    status_ = status;
    response_headers_ = std::move(headers);
    response_body_ = std::move(body);
  }
  cv_.notify_all();
}

// Gives the request up without an answer. It uses the same called_ flag as finish, so whichever
// comes first shuts out the other, and it adds to the same count.
void HeadlessSchemeRequest::abandon() {
  std::lock_guard lock(mu_);
  ++finish_count_;
  if (called_) return;
  called_ = true;
  abandoned_ = true;
  cv_.notify_all();
}

bool HeadlessSchemeRequest::abandoned() const {
  std::lock_guard lock(mu_);
  return abandoned_;
}

// Only marks the request. The effect shows when an answer is delivered later and becomes dropped;
// an answer already stored stays.
void HeadlessSchemeRequest::cancel() {
  std::lock_guard lock(mu_);
  cancelled_ = true;
}

bool HeadlessSchemeRequest::finished() const {
  std::lock_guard lock(mu_);
  return finished_;
}

bool HeadlessSchemeRequest::dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

// Counts calls to finish and abandon together, including those that came too late, so a value
// above 1 reveals a request answered twice.
int HeadlessSchemeRequest::finish_count() const {
  std::lock_guard lock(mu_);
  return finish_count_;
}

int HeadlessSchemeRequest::status() const {
  std::lock_guard lock(mu_);
  return status_;
}

// Returned by value, so the caller's copy stays steady after the lock is released.
HeaderList HeadlessSchemeRequest::response_headers() const {
  std::lock_guard lock(mu_);
  return response_headers_;
}

std::vector<std::uint8_t> HeadlessSchemeRequest::response_body() const {
  std::lock_guard lock(mu_);
  return response_body_;
}

std::string HeadlessSchemeRequest::response_text() const {
  std::lock_guard lock(mu_);
  return std::string(response_body_.begin(), response_body_.end());
}

// Names are compared without regard to ASCII case, and the first match is returned when a header
// is repeated.
std::optional<std::string> HeadlessSchemeRequest::response_header(const std::string& name) const {
  std::lock_guard lock(mu_);
  for (const auto& [key, value] : response_headers_) {
    if (ascii_iequals(key, name)) return value;
  }
  return std::nullopt;
}

// Returns true once the answer is stored or dropped, and false on timeout. A queued answer needs
// the main thread to run it, so a main thread blocked here holds back its own answer.
bool HeadlessSchemeRequest::wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return finished_ || dropped_; });
}

// ---- HeadlessPlatform -----------------------------------------------------------------------

HeadlessPlatform::HeadlessPlatform() : main_thread_(std::this_thread::get_id()) {}

// Compares with the thread that ran the constructor, so the platform must be constructed on the
// thread that will call run.
bool HeadlessPlatform::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void HeadlessPlatform::register_scheme(const std::string& scheme, bool secure,
                                       SchemeHandler handler) {
  // Registering a scheme again replaces its handler.
  scheme_handlers_[scheme] = std::move(handler);
  schemes_.emplace_back(scheme, secure);
}

void HeadlessPlatform::register_message_handler(const std::string& name, MessageHandler handler) {
  message_handlers_[name] = std::move(handler);
}

Status<> HeadlessPlatform::allow_tls_certificate_pem(const std::string& pem_text,
                                                     const std::string& host) {
  // Only the presence of the BEGIN marker is checked; the certificate itself is not parsed.
  if (pem_text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return unexpected(std::string("no certificate in the PEM text"));
  }
  tls_allowed_.emplace_back(pem_text, host);
  return Ok{};
}

void HeadlessPlatform::set_callbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

// The window exists at once and nothing is posted. Width and height must both be above zero.
Expected<WindowId> HeadlessPlatform::create_window(const WindowDesc& desc) {
  if (desc.width <= 0 || desc.height <= 0) {
    return unexpected(std::string("window size must be positive"));
  }
  const WindowId id = next_id_++;
  windows_[id] = WindowRecord{desc, true, false, false, false, {}};
  return id;
}

Expected<WebViewId> HeadlessPlatform::create_webview(WindowId window, const WebViewDesc& desc) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.alive) {
    return unexpected(std::string("no such window"));
  }
  // Windows and views draw from the same counter, so a view never shares an id with a window: a
  // first window and its first view get consecutive numbers.
  const WebViewId id = next_id_++;
  WebViewRecord record;
  record.window = window;
  record.desc = desc;
  // With no URL the history stays empty, a case that webview_url and navigate each test for.
  if (!desc.url.empty()) record.history.push_back(desc.url);
  webviews_[id] = std::move(record);
  it->second.webviews.push_back(id);
  return id;
}

void HeadlessPlatform::close_window(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.alive) return;
  // With a callback set, the window stays alive until someone calls destroy_window, so a program
  // can refuse to close.
  if (callbacks_.on_close_requested) {
    callbacks_.on_close_requested(window);
  } else {
    destroy_window(window);
  }
}

// Marks the window and its views dead but keeps their records, so they can still be inspected
// afterwards. A second call finds alive false and returns, which keeps on_window_destroyed to one
// report per window.
void HeadlessPlatform::destroy_window(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.alive) return;
  it->second.alive = false;
  // Done before the dialogs are answered, so that code run by an answer already sees the views as
  // gone.
  for (WebViewId view : it->second.webviews) webviews_[view].alive = false;
  // Its dialogs go with it, answering as dismissed.
  dismiss_where([window](WindowId parent, WebViewId) { return parent == window; });
  if (callbacks_.on_window_destroyed) callbacks_.on_window_destroyed(window);
}

void HeadlessPlatform::set_menu_bar(const MenuDesc& menu) { menu_ = menu; }

// Nothing is run: the script text is added to the view's list, in order of the calls.
void HeadlessPlatform::evaluate_script(WebViewId webview, const std::string& script) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end() || !it->second.alive) return;
  it->second.evaluated.push_back(script);
}

// Moves only the index and keeps the later entries, so go_forward can return to them. At the first
// entry nothing happens.
void HeadlessPlatform::go_back(WebViewId webview) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end() || !it->second.alive || it->second.index == 0) return;
  --it->second.index;
}

void HeadlessPlatform::go_forward(WebViewId webview) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end() || !it->second.alive) return;
  // Written as index + 1 < size rather than index < size - 1, which would wrap round for an empty
  // history.
  if (it->second.index + 1 < it->second.history.size()) ++it->second.index;
}

std::string HeadlessPlatform::webview_url(WebViewId webview) const {
  auto it = webviews_.find(webview);
  if (it == webviews_.end() || !it->second.alive || it->second.history.empty()) return {};
  return it->second.history[it->second.index];
}

bool HeadlessPlatform::webview_exists(WebViewId webview) const {
  auto it = webviews_.find(webview);
  return it != webviews_.end() && it->second.alive;
}

// Sizes in the description are logical and the result is in physical pixels: a width of 800 at
// scale 1.5 gives 1200. The first monitor serves as the window's screen, or a default MonitorInfo
// if there are none.
std::optional<WindowInfo> HeadlessPlatform::window_info(WindowId window) const {
  const WindowRecord* record = this->window(window);
  if (record == nullptr || !record->alive) return std::nullopt;
  const MonitorInfo screen = monitors_.empty() ? MonitorInfo{} : monitors_.front();
  const double scale = screen.scale_factor;
  const auto width = static_cast<std::uint32_t>(record->desc.width * scale);
  const auto height = static_cast<std::uint32_t>(record->desc.height * scale);
  WindowInfo info;
  info.label = record->desc.label;
  info.title = record->desc.title;
  info.scale_factor = scale;
  // The difference is made signed before it is halved, so a window wider than its screen is
  // centred with a negative offset: 1000 - 1200 gives -200, then -100.
  const std::int32_t x =
      record->desc.center
          ? screen.bounds.x + static_cast<std::int32_t>(screen.bounds.width - width) / 2
          : 0;
  const std::int32_t y =
      record->desc.center
          ? screen.bounds.y + static_cast<std::int32_t>(screen.bounds.height - height) / 2
          : 0;
  // No frame is modelled, so the inner and outer rectangles are the same.
  info.inner = {x, y, width, height};
  info.outer = info.inner;
  info.fullscreen = record->fullscreen;
  info.minimized = record->minimized;
  info.maximized = record->maximized;
  info.focused = record->desc.focus && record->desc.visible;
  info.decorated = record->desc.decorations;
  info.resizable = record->desc.resizable;
  info.visible = record->desc.visible;
  // Left unset when the default screen above was used, so callers can tell that there is no
  // monitor.
  if (!monitors_.empty()) info.monitor = screen;
  return info;
}

// A view fills its window's content, so its bounds start at 0, 0 and have the window's inner size,
// already scaled.
std::optional<PixelRect> HeadlessPlatform::webview_bounds(WebViewId webview) const {
  const WebViewRecord* view = this->webview(webview);
  if (view == nullptr || !view->alive) return std::nullopt;
  auto info = window_info(view->window);
  if (!info) return std::nullopt;
  return PixelRect{0, 0, info->inner.width, info->inner.height};
}

// Flips the flag at once, with no window manager to wait for. Windows that are not resizable keep
// their state.
void HeadlessPlatform::toggle_maximize(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.alive || !it->second.desc.resizable) return;
  it->second.maximized = !it->second.maximized;
}

void HeadlessPlatform::set_clipboard_text(const std::string& text) {
  // Every setter clears first, so an earlier image or HTML never stays beside the new content.
  clear_clipboard();
  clipboard_ = text;
}

// The launcher's state is guarded by mu_, so it may be used from several threads. A failure set by
// fail_with is reported before the target is looked at, and a refused target is not recorded.
Status<> HeadlessLauncher::open_with_system(const std::string& target) {
  std::lock_guard guard(mu_);
  if (error_) return unexpected(*error_);
  if (holds_nul(target, {})) return unexpected(os_error_text(EINVAL));
  opened_.push_back(target);
  return Ok{};
}

Status<> HeadlessLauncher::open_with_program(const std::string& target,
                                             const std::vector<std::string>& program) {
  std::lock_guard guard(mu_);
  if (error_) return unexpected(*error_);
  if (holds_nul(target, program)) return unexpected(os_error_text(EINVAL));
  opened_with_.emplace_back(target, program);
  return Ok{};
}

// The error stays in force for every later start until this is called with nullopt.
void HeadlessLauncher::fail_with(std::optional<std::string> error) {
  std::lock_guard guard(mu_);
  error_ = std::move(error);
}

std::optional<std::string> HeadlessLauncher::error() const {
  std::lock_guard guard(mu_);
  return error_;
}

std::vector<std::string> HeadlessLauncher::opened() const {
  std::lock_guard guard(mu_);
  return opened_;
}

std::vector<std::pair<std::string, std::vector<std::string>>> HeadlessLauncher::opened_with()
    const {
  std::lock_guard guard(mu_);
  return opened_with_;
}

void HeadlessPlatform::reveal_in_folder(const std::string& path,
                                        std::function<void(Status<>)> done) {
  Status<> outcome = Ok{};
  // Shares the launcher's forced error, so one fail_with makes this fail as well. The outcome is
  // fixed now, while the callback learns of it only when the queue runs.
  if (auto error = launcher_->error()) outcome = unexpected(std::move(*error));
  if (outcome) revealed_.push_back(path);
  post_to_main([done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
}

// The text is captured at the call, so a change to the clipboard before the queue runs does not
// alter the answer. The callback never runs inside this call.
void HeadlessPlatform::read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  post_to_main([done = std::move(done), text = clipboard_] { done(text); });
}

void HeadlessPlatform::read_clipboard_image(std::function<void(ClipboardImageRead)> done) {
  ClipboardImageRead read = clipboard_image_;
  // The undecodable flag wins over a stored image and turns the reading into an error, which
  // differs from an empty clipboard.
  if (undecodable_image_) read = unexpected(std::string("the clipboard's image cannot be decoded"));
  post_to_main([done = std::move(done), read = std::move(read)] { done(read); });
}

Status<> HeadlessPlatform::set_clipboard_html(const std::string& html,
                                              const std::optional<std::string>& alt_text) {
  clear_clipboard();
  clipboard_html_ = html;
  // Without alternative text this leaves no plain text, so read_clipboard_text answers nullopt.
  clipboard_ = alt_text;
  return Ok{};
}

Status<> HeadlessPlatform::set_clipboard_image(const RgbaImage& image) {
  // Four bytes per pixel: a 2 by 3 image needs exactly 24. Width is widened to size_t first, so
  // the product is not computed in a narrower type. A wrong size leaves the old clipboard
  // untouched.
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return unexpected(std::string("the image's pixels do not match its size"));
  }
  clear_clipboard();
  clipboard_image_ = image;
  return Ok{};
}

void HeadlessPlatform::clear_clipboard() {
  clipboard_.reset();
  clipboard_html_.reset();
  clipboard_image_.reset();
  undecodable_image_ = false;
}

void HeadlessPlatform::show_message_dialog(const MessageDialogDesc& desc,
                                           std::function<void(int)> done) {
  // Kept in two lists: this one remembers what was shown, while the pending one holds the callback
  // until the dialog is answered or dismissed.
  message_dialogs_.push_back(desc);
  pending_messages_.push_back({desc, std::move(done)});
}

void HeadlessPlatform::show_file_dialog(const FileDialogDesc& desc,
                                        std::function<void(FileDialogResult)> done) {
  file_dialogs_.push_back(desc);
  pending_files_.push_back({desc, std::move(done)});
}

// Dismisses what belongs to this page and leaves its window's other dialogs and popups open.
void HeadlessPlatform::dismiss_page(WebViewId page) {
  dismiss_where([page](WindowId, WebViewId of) { return of == page; });
}

void HeadlessPlatform::dismiss_where(
    const std::function<bool(WindowId parent, WebViewId page)>& gone) {
  // Taken out first: an answer may show the next dialog.
  std::vector<std::function<void()>> answers;
  // The predicate moves the callback out just before its entry is erased, so each one is answered
  // once.
  std::erase_if(pending_messages_, [&](PendingMessage& m) {
    if (!gone(m.desc.parent, m.desc.page)) return false;
    // Dismissal counts as the last button: with three buttons the answer is 2. With no buttons
    // listed it is 0.
    const int last = m.desc.buttons.empty() ? 0 : static_cast<int>(m.desc.buttons.size()) - 1;
    answers.push_back([done = std::move(m.done), last] { done(last); });
    return true;
  });
  std::erase_if(pending_files_, [&](PendingFile& f) {
    if (!gone(f.desc.parent, f.desc.page)) return false;
    answers.push_back([done = std::move(f.done)] { done(std::nullopt); });
    return true;
  });
  std::erase_if(popups_, [&](Popup& p) {
    if (!gone(p.window, p.page)) return false;
    answers.push_back(std::move(p.done));
    return true;
  });
  // Messages are answered first, then files, then popups, each in the order shown. The test is for
  // popups, whose callback may be empty.
  for (auto& answer : answers)
    if (answer) answer();
}

// Answers the oldest open dialog. It leaves the queue before its callback runs, because the
// callback may show another dialog. Returns false if none is open.
bool HeadlessPlatform::answer_message_dialog(int button) {
  if (pending_messages_.empty()) return false;
  auto done = std::move(pending_messages_.front().done);
  pending_messages_.pop_front();
  done(button);
  return true;
}

bool HeadlessPlatform::answer_file_dialog(FileDialogResult result) {
  if (pending_files_.empty()) return false;
  auto done = std::move(pending_files_.front().done);
  pending_files_.pop_front();
  done(std::move(result));
  return true;
}

// Takes the oldest piece of work out under the lock, so the caller runs it unlocked and it may
// post more.
bool HeadlessPlatform::take_one(std::function<void()>& fn, bool wait) {
  std::unique_lock lock(queue_mu_);
  if (wait) queue_cv_.wait(lock, [this] { return !queue_.empty() || quit_requested_; });
  // When waiting, a quit request wins over work still queued, which stays in the queue. Without
  // waiting, quit is ignored and only an empty queue ends the draining.
  if (queue_.empty() || (wait && quit_requested_)) return false;
  fn = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void HeadlessPlatform::run() {
  running_ = true;
  std::function<void()> fn;
  while (take_one(fn, true)) {
    fn();
    // Releases what the work captured, such as a scheme request, before the loop blocks for the
    // next piece.
    fn = nullptr;
  }
  running_ = false;
}

void HeadlessPlatform::quit(int code) {
  exit_code_ = code;
  std::lock_guard lock(queue_mu_);
  // Set under the queue's lock, so run cannot miss it between testing its condition and going to
  // sleep.
  quit_requested_ = true;
  queue_cv_.notify_all();
}

void HeadlessPlatform::post_to_main(std::function<void()> fn) {
  std::lock_guard lock(queue_mu_);
  queue_.push_back(std::move(fn));
  queue_cv_.notify_all();
}

// Also runs work that was posted by the work it is running, so it returns only when the queue is
// empty. The count includes that added work.
std::size_t HeadlessPlatform::run_pending() {
  std::size_t count = 0;
  std::function<void()> fn;
  while (take_one(fn, false)) {
    fn();
    fn = nullptr;
    ++count;
  }
  return count;
}

// ---- test helpers ---------------------------------------------------------------------------

std::shared_ptr<HeadlessSchemeRequest> HeadlessPlatform::inject_scheme_request(
    WebViewId webview, const std::string& method, const std::string& uri, HeaderList headers,
    std::vector<std::uint8_t> body) {
  const auto colon = uri.find(':');
  if (colon == std::string::npos) return nullptr;
  auto handler = scheme_handlers_.find(uri.substr(0, colon));
  if (handler == scheme_handlers_.end()) return nullptr;
  // Must be owned by a shared_ptr, because finish calls shared_from_this to keep the request alive
  // in the queue.
  auto request = std::make_shared<HeadlessSchemeRequest>(this, webview, method, uri,
                                                         std::move(headers), std::move(body));
  // The handler runs inside this call but may answer later, so the returned request need not be
  // finished yet.
  handler->second(request);
  return request;
}

namespace {

// The origin of a document loaded from `url` as a browser serialises it, for URLs of the form
// scheme "://" authority: the URL up to its path. Anything else has an opaque origin here.
std::string origin_of(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return "null";
  const auto end = url.find_first_of("/?#", scheme_end + 3);
  return url.substr(0, end);
}

}  // namespace

bool HeadlessPlatform::post_message(const std::string& handler, WebViewId webview,
                                    std::string frame_url, bool main_frame,
                                    std::optional<std::string> text) {
  // Worked out before frame_url is moved into the message on the next line.
  std::string origin = origin_of(frame_url);
  ScriptMessage message{webview, std::move(frame_url), main_frame, std::nullopt, std::move(origin)};
  if (text) message.text = *text;  // lives until the handler returns
  return post_message(handler, std::move(message));
}

// False means that the message reached no handler, either because the name is unknown or because
// the view is gone.
bool HeadlessPlatform::post_message(const std::string& handler, ScriptMessage message) {
  auto it = message_handlers_.find(handler);
  if (it == message_handlers_.end() || !webview_exists(message.webview)) return false;
  it->second(message);
  return true;
}

void HeadlessPlatform::press_nav_button(const NavButtonEvent& event) {
  if (!webview_exists(event.webview)) return;
  if (callbacks_.on_nav_button_event) callbacks_.on_nav_button_event(event);
}

namespace {

// Searches depth first, testing an item before its submenu, so the first of two equal ids in menu
// order is found. Separators never match.
const MenuItemDesc* find_item(const std::vector<MenuItemDesc>& items, const std::string& id) {
  for (const auto& item : items) {
    if (!item.separator && item.id == id) return &item;
    if (const MenuItemDesc* found = find_item(item.submenu, id)) return found;
  }
  return nullptr;
}

}  // namespace

void HeadlessPlatform::set_window_menu_bar(WindowId window, std::optional<MenuDesc> menu) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.menu = std::move(menu);
}

// The window's own menu wins, otherwise the program-wide one is returned, which may be unset. It
// is a reference to the stored value, so it follows later changes.
const std::optional<MenuDesc>& HeadlessPlatform::menu_bar_of(WindowId window) const {
  auto it = windows_.find(window);
  if (it != windows_.end() && it->second.menu) return it->second.menu;
  return menu_;
}

void HeadlessPlatform::popup_menu(WindowId window, WebViewId page, const MenuDesc& menu,
                                  std::optional<std::pair<double, double>> at,
                                  std::function<void()> done) {
  // Only queued: the popup stays open until close_popup or a dismissal, and its callback runs
  // then.
  popups_.push_back({window, page, menu, at, std::move(done)});
}

bool HeadlessPlatform::close_popup(const std::optional<std::string>& id) {
  if (popups_.empty()) return false;
  // Taken out before anything is reported, so a handler may open another popup. The local copy
  // also keeps the found item valid while it is reported.
  Popup popup = std::move(popups_.front());
  popups_.erase(popups_.begin());
  // With no id the popup closes without a choice. An unknown or disabled item, or one that opens a
  // submenu, reports nothing, but the popup still closes and done still runs.
  if (id) {
    const MenuItemDesc* item = find_item(popup.menu.menus, *id);
    if (item != nullptr && item->enabled && !item->is_submenu && item->submenu.empty())
      report_menu_action(*item, popup.window);
  }
  if (popup.done) popup.done();
  return true;
}

// Plays a click in the bar that this window shows. Returns false if there is no bar or the item
// could not be chosen by a user: unknown, disabled or opening a submenu.
bool HeadlessPlatform::activate_menu_item(const std::string& id, WindowId window) {
  const std::optional<MenuDesc>& bar = menu_bar_of(window);
  if (!bar) return false;
  const MenuItemDesc* item = find_item(bar->menus, id);
  if (item == nullptr || !item->enabled || item->is_submenu || !item->submenu.empty()) {
    return false;
  }
  report_menu_action(*item, window);
  return true;
}

void HeadlessPlatform::report_menu_action(const MenuItemDesc& item, WindowId window) {
  if (callbacks_.on_menu_action) callbacks_.on_menu_action(window, item.action, item.id);
}

void HeadlessPlatform::set_minimized(WindowId window, bool minimized) {
  auto it = windows_.find(window);
  if (it != windows_.end() && it->second.alive) it->second.minimized = minimized;
}

void HeadlessPlatform::toggle_fullscreen(WindowId window) {
  auto it = windows_.find(window);
  if (it != windows_.end() && it->second.alive) it->second.fullscreen = !it->second.fullscreen;
}

void HeadlessPlatform::edit_in_window(WindowId window, EditCommand command) {
  // Indexed by the value of EditCommand, so the names must stay in the order of its enumerators.
  static constexpr const char* kNames[] = {"Undo", "Redo", "Cut", "Copy", "Paste", "SelectAll"};
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.alive || it->second.webviews.empty()) return;
  // The first view stands for the focused one, and the command's name is recorded there instead of
  // being carried out.
  webviews_[it->second.webviews.front()].editing.emplace_back(
      kNames[static_cast<std::size_t>(command)]);
}

void HeadlessPlatform::show_about(WindowId) { about_shown_ = true; }

void HeadlessPlatform::navigate(WebViewId webview, const std::string& url) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end() || !it->second.alive) return;
  auto& record = it->second;
  // Drops the entries ahead of the current one, as a browser does: with a, b, c and the index at
  // a, going to d leaves a, d. An empty history has no current entry to keep.
  if (!record.history.empty()) record.history.resize(record.index + 1);
  record.history.push_back(url);
  record.index = record.history.size() - 1;
  // Reported after the history is updated, so webview_url already gives the new address inside the
  // callback.
  if (callbacks_.on_document_ended) callbacks_.on_document_ended(webview);
}

// The document ends but the view stays alive with its history, and the callback is the same one
// that navigate uses.
void HeadlessPlatform::end_web_process(WebViewId webview) {
  if (!webview_exists(webview)) return;
  if (callbacks_.on_document_ended) callbacks_.on_document_ended(webview);
}

void HeadlessPlatform::report_window_event(WindowId window, const WindowEvent& event) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.alive) return;
  if (callbacks_.on_window_event) callbacks_.on_window_event(window, event);
}

// Finds destroyed windows too, so callers must test alive themselves. Null means that the id was
// never given to a window.
const HeadlessPlatform::WindowRecord* HeadlessPlatform::window(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessPlatform::WebViewRecord* HeadlessPlatform::webview(WebViewId id) const {
  auto it = webviews_.find(id);
  return it == webviews_.end() ? nullptr : &it->second;
}

// Empties the list that evaluate_script fills, so that later checks see only new scripts. It works
// on a destroyed view as well.
void HeadlessPlatform::forget_scripts(WebViewId id) {
  if (auto it = webviews_.find(id); it != webviews_.end()) it->second.evaluated.clear();
}

}  // namespace orvel::platform
