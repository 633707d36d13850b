#include "shell/support/http/url_target.h"

#include <algorithm>
#include <cstdlib>

#include "shell/support/http/curl_handles.h"

namespace orvel::http {
namespace {

using detail::CurlText;
using detail::UrlHandle;

constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

std::optional<std::string> get_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(u, part, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
  CurlText owned(raw);
  return std::string(raw);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return s;
}

std::optional<Target> target_of(CURLU* u) {
  auto href = get_part(u, CURLUPART_URL);
  auto scheme = get_part(u, CURLUPART_SCHEME);
  if (!href || !scheme) return std::nullopt;
  Target t;
  t.href = std::move(*href);
  t.scheme = lower(std::move(*scheme));
  std::string host = get_part(u, CURLUPART_HOST).value_or("");
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  t.host = lower(std::move(host));
  if (auto port = get_part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
    unsigned long v = std::strtoul(port->c_str(), nullptr, 10);
    t.port = v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
  }
  return t;
}

UrlHandle parse_handle(std::string_view text) {
  if (!detail::curl_ready()) return nullptr;
  UrlHandle u(curl_url());
  if (!u) return nullptr;
  std::string owned(text);  // curl wants a terminated string
  if (owned.find('\0') != std::string::npos) return nullptr;
  if (curl_url_set(u.get(), CURLUPART_URL, owned.c_str(), kParseFlags) != CURLUE_OK) return nullptr;
  return u;
}

}  // namespace

std::optional<Target> parse_target(std::string_view text) {
  UrlHandle u = parse_handle(text);
  if (!u) return std::nullopt;
  return target_of(u.get());
}

std::optional<Target> resolve_location(const Target& base, std::string_view location) {
  UrlHandle u = parse_handle(base.href);
  if (!u) return std::nullopt;
  std::string owned(location);
  if (owned.find('\0') != std::string::npos) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, owned.c_str(), kParseFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  return target_of(u.get());
}

std::string referer_text(const Target& from) {
  UrlHandle u = parse_handle(from.href);
  if (!u) return from.href;
  curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  return get_part(u.get(), CURLUPART_URL).value_or(from.href);
}

}  // namespace orvel::http
