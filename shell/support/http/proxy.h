// Proxy choice: the rules are fixed when a client is created (from the environment, or given
// explicitly) and looked up for every request, redirects included.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/http/url_target.h"

namespace orvel::http {

// A proxy as handed to curl: its address without credentials, and the Basic credentials.
struct ProxyServer {
  std::string url;  // scheme://host:port
  std::optional<std::string> username;
  std::optional<std::string> password;
};

// Parses a proxy address ("http://user:pass@host:port", "host:port", "socks5://h:1080");
// the scheme defaults to http, the port to the scheme's usual one. Errors name the reason.
Expected<ProxyServer> parse_proxy(std::string_view text);

// A comma-separated list of hosts that bypass a proxy: names (".example.com", "example.com"
// and its sub-domains), "*", IP addresses and CIDR networks.
class NoProxy {
 public:
  static NoProxy parse(std::string_view list);
  // host: lower case; an IPv6 address with or without brackets.
  bool matches(std::string_view host) const;
  bool empty() const { return names_.empty() && nets_.empty(); }

 private:
  struct Net {
    bool v6 = false;
    std::array<std::uint8_t, 16> addr{};
    unsigned prefix = 0;  // bits that must match
  };
  std::vector<std::string> names_;
  std::vector<Net> nets_;  // a plain address is a network of full length
};

enum class ProxyScope : std::uint8_t { All, Http, Https };

struct ProxyRule {
  ProxyScope scope = ProxyScope::All;
  ProxyServer server;
  NoProxy bypass;
};

// The ordered rules of one client; the first rule that covers a URL's scheme and does not
// bypass its host gives the proxy. Only http and https URLs ever use a proxy.
struct ProxySettings {
  std::vector<ProxyRule> rules;

  using Getenv = std::function<const char*(const char*)>;
  // REQUEST_METHOD set: none. Else HTTP_PROXY/http_proxy for http, HTTPS_PROXY/https_proxy
  // for https, then ALL_PROXY/all_proxy, each bypassed by NO_PROXY/no_proxy. Values that are
  // empty or not proxy addresses count as unset.
  static ProxySettings from_environment(const Getenv& getenv_fn);
  static ProxySettings from_environment();

  std::optional<ProxyServer> for_target(const Target& target) const;
};

}  // namespace orvel::http
