/*
 * Turns URL text into the parts a request needs. Parsing and redirect resolution both end in
 * target_of, so their results have the same form; later steps parse href again, as a Target keeps
 * no parsed URL.
 */
#include "shell/support/http/url_target.h"

#include "shell/support/url/url.h"

namespace orvel::http {
namespace {

Target target_of(const Url& url) {
  Target t;
  t.href = std::string(url.href());
  t.scheme = std::string(url.scheme());
  std::string_view host = url.hostname();
  if (url.host_kind() == HostKind::Ipv6 && host.size() >= 2) {
    // Strips the brackets: [::1] becomes ::1.
    host = host.substr(1, host.size() - 2);
  }
  t.host = std::string(host);
  t.port = url.port_or_known_default().value_or(0);
  return t;
}

}  // namespace

std::optional<Target> parse_target(std::string_view text) {
  auto url = Url::parse(text);
  if (!url) return std::nullopt;
  return target_of(*url);
}

std::optional<Target> resolve_location(const Target& base, std::string_view location) {
  auto from = Url::parse(base.href);
  if (!from) return std::nullopt;
  // With base path /x/y, the location z gives /x/z; an absolute URL ignores the base.
  auto url = Url::parse(location, &*from);
  if (!url) return std::nullopt;
  return target_of(*url);
}

std::string referer_text(const Target& from) {
  auto url = Url::parse(from.href);
  if (!url) return from.href;
  url->set_username("");
  url->set_password("");
  url->set_hash("");
  return std::string(url->href());
}

}  // namespace orvel::http
