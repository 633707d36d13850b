// The platform on GTK 3 and WebKitGTK 4.1: the shared web context, URL schemes, script
// messages, certificates and the main loop. One WebKitWebContext serves every web view; each
// window is a GtkWindow holding a vertical box with the menu bar (when one is set) above its
// web view. The other concerns live beside this file (see gtk_platform.h).

#include "shell/platform/gtk/gtk_platform.h"

#include <cstdlib>
#include <cstring>

#include "shell/platform/gtk/main_thread.h"
#include "shell/platform/gtk/scheme_request.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform {
namespace gtk {
namespace {

constexpr const char* kExtensionDir = "orvel-webext";
constexpr const char* kExtensionFile = "liborvel_webext.so";

// The folder of the web-process extension: "orvel-webext" beside the executable or in one of
// the three folders above it (test programs live below the build folder).
std::optional<std::string> find_extension_dir() {
  // The link names the running program itself, whatever the current directory or the way it was
  // started.
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return std::nullopt;
  gchar* dir = g_path_get_dirname(exe);
  g_free(exe);
  std::optional<std::string> found;
  // Four tries, the program's own folder and three above: for "/b/tests/x/app" they are
  // "/b/tests/x", "/b/tests", "/b" and "/". The library file itself is tested for, so a folder of
  // the right name without it is passed over.
  for (int up = 0; up < 4 && !found; ++up) {
    gchar* candidate = g_build_filename(dir, kExtensionDir, kExtensionFile, nullptr);
    if (g_file_test(candidate, G_FILE_TEST_IS_REGULAR)) {
      found = std::string(dir) + "/" + kExtensionDir;
    }
    g_free(candidate);
    // Taken before the current folder is freed. The parent of "/" is "/" again, so a shallow path
    // does no harm.
    gchar* parent = g_path_get_dirname(dir);
    g_free(dir);
    dir = parent;
  }
  g_free(dir);
  return found;
}

}  // namespace

// The ids of the web views that exist now, kept outside the platform object so that view_alive can
// be passed on as a plain function.
std::set<WebViewId>& live_views() {
  static std::set<WebViewId> views;
  return views;
}

bool view_alive(WebViewId id) { return live_views().count(id) != 0; }

bool e2e_mode() {
  const char* value = std::getenv("ORVEL_E2E");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

GtkPlatform::GtkPlatform(GObjectPtr<WebKitWebContext> context)
    : launcher_(make_launcher()), context_(std::move(context)) {}

GtkPlatform::~GtkPlatform() {
  // Ids are copied first, so the loop does not walk the window table while windows are being
  // destroyed.
  std::vector<WindowId> ids;
  for (const auto& [id, record] : windows_) ids.push_back(id);
  // Emptied before the windows go, so that their destruction does not call back into the program
  // during teardown.
  callbacks_ = {};
  for (WindowId id : ids) destroy_window(id);
  // The settings object is shared and outlives the platform, so a handler still holding "this" has
  // to be removed.
  if (GtkSettings* settings = gtk_settings_get_default(); theme_watched_ && settings != nullptr)
    g_signal_handlers_disconnect_by_data(settings, this);
}

void GtkPlatform::register_scheme(const std::string& scheme, bool secure, SchemeHandler handler) {
  auto& entry = schemes_[scheme];
  const bool first = entry == nullptr;
  entry = std::make_unique<SchemeHandler>(std::move(handler));
  if (!first) return;  // the context keeps calling through the entry, now replaced
  // WebKit keeps the address of the table's slot, not of the handler. The entry may be replaced,
  // but must not be erased or moved while the context can still call it.
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), on_scheme_request,
                                         &schemes_[scheme], nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  if (secure) webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& handler = *static_cast<std::unique_ptr<SchemeHandler>*>(data);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // A request without a view, or from a view that carries no id, gets id 0.
  const auto id = static_cast<WebViewId>(
      view != nullptr ? GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(view), kViewIdKey)) : 0);
  auto shared = std::make_shared<GtkSchemeRequest>(request, id, view_alive);
  GtkSchemeRequest::start(std::move(shared), *handler);
}

void GtkPlatform::register_message_handler(const std::string& name, MessageHandler handler) {
  message_handlers_[name] = std::move(handler);
}

Status<> GtkPlatform::allow_tls_certificate_pem(const std::string& pem_text,
                                                const std::string& host) {
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_pem(pem_text.c_str(), -1, &error);
  if (cert == nullptr) {
    // Copied before the error that owns the text is freed.
    std::string message = error->message;
    g_error_free(error);
    return unexpected(std::move(message));
  }
  // The exception covers this certificate on this host only; other hosts are checked as usual.
  webkit_web_context_allow_tls_certificate_for_host(context_.get(), cert, host.c_str());
  g_object_unref(cert);
  return Ok{};
}

void GtkPlatform::set_callbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

void GtkPlatform::run() {
  // A quit asked for before the loop starts has no loop to stop, so the flag makes run() return at
  // once instead of losing the request.
  if (!quit_requested_) gtk_main();
}

void GtkPlatform::quit(int code) {
  exit_code_ = code;
  quit_requested_ = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

int GtkPlatform::exit_code() const { return exit_code_; }

void GtkPlatform::post_to_main(std::function<void()> fn) { post_main(std::move(fn)); }

}  // namespace gtk

// Checks the display and then the extension before making the context, so either failure returns a
// message with nothing to undo.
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
  // Has to be set before the context starts a web process, because the extension is loaded as that
  // process starts.
  webkit_web_context_set_web_extensions_directory(context.get(), extension_dir->c_str());
  return std::unique_ptr<Platform>(std::make_unique<gtk::GtkPlatform>(std::move(context)));
}

}  // namespace orvel::platform
