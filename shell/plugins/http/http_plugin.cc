// The "http" plugin: requests made on the page's behalf from the native side (fetch,
// fetch_send, fetch_read_body, fetch_cancel) with one cookie store for the application, kept in
// the file ".cookies" of the application's cache folder.
#include "shell/core/base_folder.h"
#include "shell/core/shell.h"
#include "shell/plugins/http/http_state.h"
#include "shell/plugins/plugins.h"
#include "shell/support/tasks/task_runtime.h"

namespace orvel {
namespace {

// How long the exit waits for the last cookie write.
constexpr int kExitSaveWaitMs = 10000;

// Main thread, at start: opens (or creates) the cookie file and loads it; an unreadable or
// damaged file gives an empty store and stays as it is until the next save.
Status<> load_cookies(http_plugin::HttpState& state, const AppContext& context) {
  auto folder = resolve_base_folder(BaseFolder::AppCache, context);
  if (!folder) return unexpected(std::move(folder).error());
  auto text = http_plugin::open_cookie_file(*folder);
  if (!text) return unexpected(std::move(text).error());
  state.jar->load_file_text(*text);
  state.saver = std::make_shared<http_plugin::CookieSaver>(
      *folder + "/" + http_plugin::kCookieFileName,
      [](std::function<void()> job) { TaskRuntime::shared().spawn_blocking(std::move(job)); });
  std::weak_ptr<http_plugin::CookieJar> jar = state.jar;
  std::weak_ptr<http_plugin::CookieSaver> saver = state.saver;
  state.jar->on_change([jar, saver] {
    auto j = jar.lock();
    auto s = saver.lock();
    if (j && s) s->request(j->file_text());
  });
  return Ok{};
}

}  // namespace

PluginPtr http_plugin::make_http_plugin(std::shared_ptr<HttpState> state) {
  auto plugin = make_plugin("http", http_plugin::fetch_commands(state));
  plugin->initialize = [state](Shell& shell) { return load_cookies(*state, shell.context()); };
  plugin->on_exit = [state] {
    if (!state->saver) return;
    state->saver->request(state->jar->file_text());
    state->saver->wait_idle(kExitSaveWaitMs);
  };
  return plugin;
}

PluginPtr create_http_plugin() {
  return http_plugin::make_http_plugin(std::make_shared<http_plugin::HttpState>());
}

}  // namespace orvel
