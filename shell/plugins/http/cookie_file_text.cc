/*
 * Turns stored cookies into a JSON array and back. Writing leaves out session cookies and expired
 * ones. Reading checks each entry's shape and gives up on the whole text at the first bad one, so
 * a caller gets a full list or none. Name, value and flags come back by parsing the Set-Cookie
 * text again, while path, domain and expiry come from their own members, because the store may
 * have worked them out from the request.
 */
#include "shell/plugins/http/cookie_file_text.h"

#include <nlohmann/json.hpp>

#include "shell/plugins/http/cookie_date.h"
#include "shell/plugins/http/set_cookie.h"
#include "shell/support/base/ascii.h"

namespace orvel::http_plugin {

std::string cookie_file_text(const std::vector<StoredCookie>& cookies, std::int64_t now) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const StoredCookie& c : cookies) {
    if (!c.expires || *c.expires <= now) continue;
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    e["raw_cookie"] = raw_cookie_text(c.raw);
    e["path"] = nlohmann::ordered_json::array({c.path, c.path_from_attribute});
    switch (c.domain_kind) {
      case CookieDomain::HostOnly:
        e["domain"] = {{"HostOnly", c.domain}};
        break;
      case CookieDomain::Suffix:
        e["domain"] = {{"Suffix", c.domain}};
        break;
      case CookieDomain::NotPresent:
        e["domain"] = "NotPresent";
        break;
      case CookieDomain::Empty:
        e["domain"] = "Empty";
        break;
    }
    e["expires"] = {{"AtUtc", utc_timestamp(*c.expires)}};
    out.push_back(std::move(e));
  }
  // Compact text with non-ASCII left as it is. The replace handler puts U+FFFD in place of invalid
  // UTF-8; the default handler would throw on a cookie holding such bytes.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<StoredCookie>> read_cookie_file_text(std::string_view text,
                                                               std::int64_t now) {
  std::vector<StoredCookie> loaded;
  // With exceptions off, a syntax error gives a discarded value, tested next, instead of a throw.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  for (const auto& e : json) {
    if (!e.is_object()) return std::nullopt;
    auto raw = e.find("raw_cookie");
    auto path = e.find("path");
    auto domain = e.find("domain");
    auto expires = e.find("expires");
    if (raw == e.end() || !raw->is_string() || path == e.end() || !path->is_array() ||
        path->size() != 2 || !(*path)[0].is_string() || !(*path)[1].is_boolean() ||
        domain == e.end() || expires == e.end()) {
      return std::nullopt;
    }
    auto parsed = parse_set_cookie(raw->get<std::string>());
    if (!parsed) return std::nullopt;
    StoredCookie c;
    c.raw = std::move(*parsed);
    c.path = (*path)[0].get<std::string>();
    c.path_from_attribute = (*path)[1].get<bool>();
    if (domain->is_object() && domain->size() == 1 && domain->begin().value().is_string()) {
      const std::string& key = domain->begin().key();
      if (key == "HostOnly")
        c.domain_kind = CookieDomain::HostOnly;
      else if (key == "Suffix")
        c.domain_kind = CookieDomain::Suffix;
      else
        return std::nullopt;
      // Lower-cased because the jar compares domains with the host byte by byte.
      c.domain = ascii_lowercase(domain->begin().value().get<std::string>());
    } else if (*domain == "NotPresent") {
      c.domain_kind = CookieDomain::NotPresent;
    } else if (*domain == "Empty") {
      c.domain_kind = CookieDomain::Empty;
    } else {
      return std::nullopt;
    }
    if (expires->is_object() && expires->size() == 1 && expires->contains("AtUtc") &&
        (*expires)["AtUtc"].is_string()) {
      auto t = parse_utc_timestamp((*expires)["AtUtc"].get<std::string>());
      if (!t) return std::nullopt;
      c.expires = *t;
    } else if (*expires != "SessionEnd") {
      return std::nullopt;
    }
    // The bound is the writer's: with `now` at 100, an expiry of 100 is dropped and 101 is kept. A
    // session cookie has no expiry and stays.
    if (c.expires && *c.expires <= now) continue;
    loaded.push_back(std::move(c));
  }
  return loaded;
}

}  // namespace orvel::http_plugin
