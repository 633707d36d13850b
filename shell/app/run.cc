// The run step: builds the application from the builder and the context, opens the configured
// windows once the loop runs, and runs the event loop on the main thread.
#include <cstdlib>
#include <cstring>

#include "shell/app/builder.h"
#include "shell/app/default_menu.h"
#include "shell/bridge/command_bridge.h"
#include "shell/commands/menu/menu_actions.h"
#include "shell/commands/shell_parts.h"
#include "shell/core/base_folder.h"
#include "shell/core/fatal.h"
#include "shell/core/shell.h"
#include "shell/events/window_events.h"
#include "shell/platform/platform.h"
#include "shell/scripts/nav_button.h"
#include "shell/scripts/page_scripts.h"

namespace orvel {
namespace {

platform::WindowDesc window_desc(const WindowSettings& w) {
  platform::WindowDesc desc;
  desc.label = w.label;
  desc.title = w.title;
  desc.width = static_cast<int>(w.width);
  desc.height = static_cast<int>(w.height);
  desc.center = w.center;
  desc.resizable = w.resizable;
  desc.visible = w.visible;
  desc.focus = w.focus;
  desc.decorations = w.decorations;
  desc.drag_drop = w.drag_drop_enabled;
  return desc;
}

bool automation_requested() {
  const char* v = std::getenv("ORVEL_WEBVIEW_AUTOMATION");
  return v != nullptr && std::strcmp(v, "true") == 0;
}

// Creates every window whose `create` is on, in list order, each with one web view on the
// window's address. Runs on the main thread once the loop is running; a failure is fatal.
void create_windows(Shell& shell) {
  auto& platform = shell.platform();
  const auto& settings = shell.context().settings;
  for (const auto& w : settings.windows) {
    if (!w.create) continue;
    auto address = window_address(settings, w);
    if (!address) panic("Failed to setup app: " + address.error());
    auto window = platform.create_window(window_desc(w));
    if (!window) panic("Failed to setup app: " + window.error());
    shell.add_window({*window, w.label});
    emit_created(shell, "orvel://window-created", w.label);
    platform::WebViewDesc view;
    view.label = w.label;
    view.url = *address;
    view.user_scripts = shell.page_scripts();
    view.automation = automation_requested();
    auto webview = platform.create_webview(*window, view);
    if (!webview) panic("Failed to setup app: " + webview.error());
    shell.add_webview({*webview, w.label, w.label, *window});
    emit_created(shell, "orvel://webview-created", w.label);
  }
}

}  // namespace

Status<ShellError> ShellBuilder::run_on(platform::Platform& platform, ShellBuilder builder,
                                        AppContext context) {
  const auto owner = std::make_shared<Shell>(platform, std::move(context), builder.key_,
                                             std::move(builder.handler_));
  Shell& shell = *owner;
  // The executable's path, and from it the resource folder, is recorded once, now.
  (void)resource_folder();

  // The shell's own parts are initialised as they are added behind the program's plugins;
  // then the program's plugins, in list order. Lookups go plugins first, parts after.
  std::vector<PluginPtr> parts = create_shell_parts();
  for (const auto* list : {&parts, &builder.plugins_}) {
    for (const auto& p : *list) {
      if (!p->initialize) continue;
      if (auto st = p->initialize(shell); !st)
        return unexpected(
            ShellError{"Setup(PluginInitialization(\"" + p->name + "\", \"" + st.error() + "\"))"});
    }
  }
  for (auto& plugin : builder.plugins_) shell.add_plugin(std::move(plugin));
  for (auto& part : parts) shell.add_plugin(std::move(part));
  shell.start();

  // The page scripts, rendered once per process: the bridge's own, then those the plugins
  // declare, in registry order.
  std::vector<std::string_view> plugin_scripts;
  for (const auto& p : shell.plugins()) plugin_scripts.push_back(p->page_script);
  auto transport = scripts::render_transport(shell.launch_key());
  if (!transport)
    return unexpected(ShellError{"Setup(PageScripts(\"" + transport.error() + "\"))"});
  auto page_scripts = scripts::render_page_scripts(std::move(*transport), plugin_scripts);
  if (!page_scripts)
    return unexpected(ShellError{"Setup(PageScripts(\"" + page_scripts.error() + "\"))"});
  shell.page_scripts() = std::move(*page_scripts);

  if (builder.test_certificate_ && shell.app_address()) {
    auto st = platform.allow_tls_certificate_pem(*builder.test_certificate_,
                                                 std::string(shell.app_address()->hostname()));
    if (!st) return unexpected(ShellError{"Runtime(TestCertificate(\"" + st.error() + "\"))"});
  }

  // The bridge's schemes and message handler go on the platform before any web view exists.
  const auto bridge = CommandBridge::install(shell);

  platform::Callbacks callbacks;
  // Ctrl+W, the menu's Close Window and the window manager's close button: the page may hold
  // the window open by listening to the request.
  callbacks.on_close_requested = [&](platform::WindowId w) { request_close(shell, w); };
  callbacks.on_window_destroyed = [&](platform::WindowId w) {
    window_destroyed(shell, w);
    if (shell.windows().empty()) platform.quit(0);  // nothing refuses the exit request
  };
  callbacks.on_window_event = [&](platform::WindowId w, const platform::WindowEvent& e) {
    emit_window_event(shell, w, e);
  };
  callbacks.on_document_ended = [&](platform::WebViewId v) { document_ended(shell, v); };
  callbacks.on_menu_action = [&](platform::WindowId w, platform::MenuAction action,
                                 const std::string& id) { run_menu_action(shell, w, action, id); };
  callbacks.on_nav_button_event = [&](const platform::NavButtonEvent& e) {
    platform.evaluate_script(e.webview, scripts::nav_button_script(e));
  };
  platform.set_callbacks(std::move(callbacks));

  if (builder.default_menu_)
    platform.set_menu_bar(orvel::default_menu(shell.context().identity.name,
                                              shell.context().identity.version.to_string()));

  platform.post_to_main([&] { create_windows(shell); });
  platform.run();
  shell.exit_handling();
  // Tasks still running keep the shell (and what their calls point into) alive; what they post
  // to the main thread from now on is dropped, and nothing left on the platform refers to this
  // frame.
  shell.shut_down();
  platform.set_callbacks({});
  return Ok{};
}

}  // namespace orvel
