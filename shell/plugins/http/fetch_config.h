// The argument of `fetch`: the client configuration as the page sends it, and the checks of its
// method and headers. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/args.h"
#include "shell/support/base/expected.h"
#include "shell/support/http/proxy.h"
#include "shell/support/http/response.h"
#include "shell/support/url/url.h"

namespace orvel::http_plugin {

struct ProxyBasicAuth {
  std::string username;
  std::string password;
};

struct ProxyEntry {
  std::string url;
  std::optional<ProxyBasicAuth> basic_auth;
  std::optional<std::string> no_proxy;
};

struct ProxyConfig {
  std::optional<ProxyEntry> all;
  std::optional<ProxyEntry> http;
  std::optional<ProxyEntry> https;
};

struct DangerConfig {
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
};

struct ClientConfig {
  std::string method;
  std::optional<Url> url;  // always set once read
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::vector<std::uint8_t>> data;
  std::optional<std::uint64_t> connect_timeout_ms;
  std::optional<std::uint32_t> max_redirections;
  std::optional<ProxyConfig> proxy;
  std::optional<DangerConfig> danger;
};

// Reads the JSON object; the error is the detail of the argument error.
Expected<ClientConfig> read_client_config(const Json& v);

// A method token ("GET", "PROPFIND"); false for anything else.
bool valid_method(std::string_view method);

// The request header list of `fetch`: names in lower case, forbidden names dropped, a name given
// more than once kept with all its values at its first place. The error is the page's text.
Expected<std::vector<http::Header>> build_header_list(
    const std::vector<std::pair<std::string, std::string>>& pairs);

// True for a header name that `fetch` never takes from the page.
bool forbidden_header(std::string_view lower_name);

// The client's proxy rules for the explicit proxies (all, http, https, in that order); the
// error names the proxy that cannot be used.
Expected<http::ProxySettings> build_proxies(const ProxyConfig& config);

}  // namespace orvel::http_plugin

namespace orvel {
template <>
struct ArgTraits<http_plugin::ClientConfig> {
  static Expected<http_plugin::ClientConfig> from(const Json& v) {
    return http_plugin::read_client_config(v);
  }
};
}  // namespace orvel
