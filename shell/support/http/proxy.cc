#include "shell/support/http/proxy.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "shell/support/base/ascii.h"
#include "shell/support/base/trim.h"
#include "shell/support/http/curl_handles.h"

namespace orvel::http {
namespace {

std::string_view unbracket(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// An IPv4 or IPv6 address in its 4 or 16 bytes.
struct Address {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
};

std::optional<Address> parse_ip(std::string_view text) {
  text = unbracket(text);
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string s(text);
  Address a;
  if (inet_pton(AF_INET, s.c_str(), a.bytes.data()) == 1) return a;
  if (inet_pton(AF_INET6, s.c_str(), a.bytes.data()) == 1) {
    a.v6 = true;
    return a;
  }
  return std::nullopt;
}

std::optional<std::string> url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(u, part, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
  detail::CurlText owned(raw);
  return std::string(raw);
}

}  // namespace

Expected<ProxyServer> parse_proxy(std::string_view text) {
  text = trim(text, kHttpWhitespace);
  if (text.empty()) return unexpected(std::string("empty proxy address"));
  std::string full(text);
  if (full.find("://") == std::string::npos) full.insert(0, "http://");
  if (full.find('\0') != std::string::npos || !detail::curl_ready()) {
    return unexpected(std::string("invalid proxy address"));
  }
  detail::UrlHandle u(curl_url());
  if (!u ||
      curl_url_set(u.get(), CURLUPART_URL, full.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return unexpected(std::string("invalid proxy address"));
  }
  std::string scheme = ascii_lowercase(url_part(u.get(), CURLUPART_SCHEME).value_or(""));
  std::uint16_t default_port = 0;
  if (scheme == "http") default_port = 80;
  if (scheme == "https") default_port = 443;
  if (scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" || scheme == "socks5h") {
    default_port = 1080;
  }
  if (default_port == 0) return unexpected("unsupported proxy scheme " + scheme);
  auto host = url_part(u.get(), CURLUPART_HOST);
  if (!host || host->empty()) return unexpected(std::string("proxy address without a host"));
  std::string port = url_part(u.get(), CURLUPART_PORT).value_or(std::to_string(default_port));

  ProxyServer server;
  server.url = scheme + "://" + *host + ":" + port;
  server.username = url_part(u.get(), CURLUPART_USER, CURLU_URLDECODE);
  server.password = url_part(u.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
  if (server.password && !server.username) server.username = std::string();
  return server;
}

NoProxy NoProxy::parse(std::string_view list) {
  NoProxy np;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view entry = trim(list.substr(0, comma), kHttpWhitespace);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;

    std::size_t slash = entry.find('/');
    if (slash != std::string_view::npos) {
      auto addr = parse_ip(entry.substr(0, slash));
      std::string_view bits = entry.substr(slash + 1);
      unsigned prefix = 0;
      bool digits = !bits.empty() && bits.size() <= 3;
      for (char c : bits) {
        if (c < '0' || c > '9')
          digits = false;
        else
          prefix = prefix * 10 + static_cast<unsigned>(c - '0');
      }
      if (addr && digits && prefix <= (addr->v6 ? 128u : 32u)) {
        np.nets_.push_back({addr->v6, addr->bytes, prefix});
        continue;
      }
    } else if (auto addr = parse_ip(entry)) {
      np.nets_.push_back({addr->v6, addr->bytes, addr->v6 ? 128u : 32u});
      continue;
    }
    np.names_.push_back(ascii_lowercase(entry));
  }
  return np;
}

bool NoProxy::matches(std::string_view host_in) const {
  std::string host = ascii_lowercase(unbracket(host_in));
  if (auto addr = parse_ip(host)) {
    for (const auto& name : names_) {
      if (name == "*") return true;
    }
    for (const Net& net : nets_) {
      if (net.v6 != addr->v6) continue;
      unsigned full = net.prefix / 8, rest = net.prefix % 8;
      if (std::memcmp(net.addr.data(), addr->bytes.data(), full) != 0) continue;
      if (rest != 0) {
        auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
        if ((net.addr[full] & mask) != (addr->bytes[full] & mask)) continue;
      }
      return true;
    }
    return false;
  }
  for (const auto& name : names_) {
    if (name == "*") return true;
    std::string_view n = name;
    if (n.front() == '.') {
      // ".example.com" covers example.com itself and every name below it.
      if (host == n.substr(1)) return true;
      if (host.size() > n.size() && host.compare(host.size() - n.size(), n.size(), n) == 0) {
        return true;
      }
      continue;
    }
    if (host == n) return true;
    if (host.size() > n.size() && host.compare(host.size() - n.size(), n.size(), n) == 0 &&
        host[host.size() - n.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

ProxySettings ProxySettings::from_environment(const Getenv& getenv_fn) {
  ProxySettings settings;
  if (getenv_fn("REQUEST_METHOD") != nullptr) return settings;  // a CGI request: never proxy

  auto first = [&](const char* upper, const char* low) -> std::optional<ProxyServer> {
    for (const char* name : {upper, low}) {
      const char* value = getenv_fn(name);
      if (value == nullptr || *value == '\0') continue;
      auto parsed = parse_proxy(value);
      if (parsed) return std::move(*parsed);
    }
    return std::nullopt;
  };
  const char* no_proxy = getenv_fn("NO_PROXY");
  if (no_proxy == nullptr) no_proxy = getenv_fn("no_proxy");
  NoProxy bypass = NoProxy::parse(no_proxy ? no_proxy : "");

  if (auto p = first("HTTP_PROXY", "http_proxy")) {
    settings.rules.push_back({ProxyScope::Http, std::move(*p), bypass});
  }
  if (auto p = first("HTTPS_PROXY", "https_proxy")) {
    settings.rules.push_back({ProxyScope::Https, std::move(*p), bypass});
  }
  if (auto p = first("ALL_PROXY", "all_proxy")) {
    settings.rules.push_back({ProxyScope::All, std::move(*p), bypass});
  }
  return settings;
}

ProxySettings ProxySettings::from_environment() {
  return from_environment([](const char* name) { return std::getenv(name); });
}

std::optional<ProxyServer> ProxySettings::for_target(const Target& target) const {
  if (!target.is_http()) return std::nullopt;
  bool https = target.scheme == "https";
  for (const ProxyRule& rule : rules) {
    bool covers =
        rule.scope == ProxyScope::All || (rule.scope == ProxyScope::Https ? https : !https);
    if (covers && !rule.bypass.matches(target.host)) return rule.server;
  }
  return std::nullopt;
}

}  // namespace orvel::http
