// What the HTTP plugin keeps for the life of the application: the cookie store and the writer
// of its file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/core/command_list.h"
#include "shell/core/plugin.h"
#include "shell/plugins/http/cookie_file.h"
#include "shell/plugins/http/cookie_jar.h"

namespace orvel::http_plugin {

struct HttpState {
  std::shared_ptr<CookieJar> jar = std::make_shared<CookieJar>();
  std::shared_ptr<CookieSaver> saver;  // set once the cookie file is open
  // Replaces the built-in trust set of every request; only tests of the plugin against a local
  // TLS server set it. The program never does.
  std::optional<std::string> trust_override_pem;
};

// `fetch`, `fetch_send`, `fetch_read_body` and `fetch_cancel`.
CommandList fetch_commands(std::shared_ptr<HttpState> state);

// The "http" plugin over this state: its commands, the cookie file loaded at start and saved
// at exit. The program's plugin (create_http_plugin) starts from a fresh state.
PluginPtr make_http_plugin(std::shared_ptr<HttpState> state);

}  // namespace orvel::http_plugin
