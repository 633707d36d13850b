// What the HTTP plugin keeps for the life of the application: the cookie store and the writer
// of its file.
#pragma once

#include <memory>

#include "shell/core/command_list.h"
#include "shell/plugins/http/cookie_file.h"
#include "shell/plugins/http/cookie_jar.h"

namespace orvel::http_plugin {

struct HttpState {
  std::shared_ptr<CookieJar> jar = std::make_shared<CookieJar>();
  std::shared_ptr<CookieSaver> saver;  // set once the cookie file is open
};

// `fetch`, `fetch_send`, `fetch_read_body` and `fetch_cancel`.
CommandList fetch_commands(std::shared_ptr<HttpState> state);

}  // namespace orvel::http_plugin
