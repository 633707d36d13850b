/*
 * Reads the JSON argument of `fetch` into a ClientConfig and derives the header list and proxy
 * rules from it. read_client_config drives the private readers one member at a time, and the first
 * failure ends the reading. Each level adds its own member name to the error text, so a message
 * tells where in the nested object it arose. Reading checks shapes and types; apart from the
 * request URL, which is parsed at once, the content is judged later by valid_method,
 * build_header_list and build_proxies. Nothing is shared between calls.
 */
#include "shell/plugins/http/fetch_config.h"

#include <algorithm>
#include <array>

#include "shell/core/option_members.h"
#include "shell/support/base/ascii.h"
#include "shell/support/base/http_token.h"

namespace orvel::http_plugin {
namespace {

// Appends the member name after the detail, so nested calls read from the inside out: a bad `http`
// entry of `proxy` ends in "(in `http`) (in `proxy`)".
std::string field_error(std::string_view field, std::string_view detail) {
  std::string text(detail);
  text.append(" (in `").append(field).append("`)");
  return text;
}

// An optional member; its error names the member.
template <class T>
Expected<std::optional<T>> optional_field(const Json& object, std::string_view name) {
  auto r = optional_member<T>(object, name);
  if (!r) return unexpected(field_error(name, r.error()));
  return r;
}

// Unlike optional_field, a member that given_member does not yield is an error here. The value is
// converted by ArgTraits, and a failed conversion carries the member's name.
template <class T>
Expected<T> required_member(const Json& object, std::string_view name) {
  const Json* v = given_member(object, name);
  if (v == nullptr) {
    // given_member can return null even though the key exists, so a second lookup tells the cases
    // apart: an absent key is reported as missing, a present one as having the wrong type.
    auto it = object.find(name);
    if (it == object.end()) return unexpected("missing field `" + std::string(name) + "`");
    return unexpected(field_error(name, json_type_error(*it, "a value")));
  }
  auto r = ArgTraits<T>::from(*v);
  if (!r) return unexpected(field_error(name, r.error()));
  return std::move(*r);
}

// Every shape error inside a proxy entry gives this one text, whichever of its members was wrong;
// the caller adds only the name of the entry.
constexpr std::string_view kNoProxyForm =
    "the value matches none of the accepted forms: a proxy URL string, or an object with `url`, "
    "an optional `basicAuth` {username, password} and an optional `noProxy` string";

// Accepts the short form, a bare string that becomes the URL with no credentials or exclusions, or
// the object form. The URL text is not parsed here; a malformed one surfaces in build_proxies.
Expected<ProxyEntry> read_proxy_entry(const Json& v) {
  ProxyEntry e;
  if (v.is_string()) {
    e.url = v.get<std::string>();
    return e;
  }
  if (!v.is_object()) return unexpected(std::string(kNoProxyForm));
  const Json* url = given_member(v, "url");
  if (url == nullptr || !url->is_string()) return unexpected(std::string(kNoProxyForm));
  e.url = url->get<std::string>();
  if (const Json* auth = given_member(v, "basicAuth")) {
    // given_member is called only when `basicAuth` is an object. Anything else leaves both
    // pointers null and fails the test below, as does a lone username or password.
    const Json* user = auth->is_object() ? given_member(*auth, "username") : nullptr;
    const Json* pass = auth->is_object() ? given_member(*auth, "password") : nullptr;
    if (!user || !pass || !user->is_string() || !pass->is_string()) {
      return unexpected(std::string(kNoProxyForm));
    }
    e.basic_auth = ProxyBasicAuth{user->get<std::string>(), pass->get<std::string>()};
  }
  if (const Json* no_proxy = given_member(v, "noProxy")) {
    if (!no_proxy->is_string()) return unexpected(std::string(kNoProxyForm));
    e.no_proxy = no_proxy->get<std::string>();
  }
  return e;
}

Expected<ProxyConfig> read_proxy_config(const Json& v) {
  if (!v.is_object()) return unexpected(json_type_error(v, "a map"));
  ProxyConfig p;
  // Pairs each key with the address of its slot in the local result, so one loop body fills all
  // three. The pointers are used only while `p` is in place, before it is returned.
  for (auto [name, slot] :
       {std::pair{"all", &p.all}, std::pair{"http", &p.http}, std::pair{"https", &p.https}}) {
    const Json* e = given_member(v, name);
    // The slot stays empty, which build_proxies later takes as no rule for that scope.
    if (e == nullptr) continue;
    auto entry = read_proxy_entry(*e);
    if (!entry) return unexpected(field_error(name, entry.error()));
    *slot = std::move(*entry);
  }
  return p;
}

Expected<DangerConfig> read_danger(const Json& v) {
  if (!v.is_object()) return unexpected(json_type_error(v, "a map"));
  DangerConfig d;
  auto certs = optional_field<bool>(v, "acceptInvalidCerts");
  if (!certs) return unexpected(certs.error());
  auto names = optional_field<bool>(v, "acceptInvalidHostnames");
  if (!names) return unexpected(names.error());
  // An absent flag counts as false, so `{}` gives a DangerConfig with both checks still on.
  d.accept_invalid_certs = certs->value_or(false);
  d.accept_invalid_hostnames = names->value_or(false);
  return d;
}

Expected<std::pair<std::string, std::string>> read_header_pair(const Json& v) {
  // The size is tested before the indexing at the end, so v[0] and v[1] exist there. An array of
  // one or three items is refused, not padded or cut.
  if (!v.is_array() || v.size() != 2) return unexpected(json_type_error(v, "a tuple of size 2"));
  for (const Json& part : v) {
    if (!part.is_string()) return unexpected(json_type_error(part, "a string"));
  }
  return std::pair{v[0].get<std::string>(), v[1].get<std::string>()};
}

}  // namespace

bool valid_method(std::string_view method) { return is_http_token(method); }

// The comparison is exact, so the name must already be in lower case: "Cookie" would not match.
// build_header_list lowers each name first.
bool forbidden_header(std::string_view name) {
  // The array size is written out, so a new entry needs the count raised too.
  static constexpr std::array<std::string_view, 19> kForbidden = {"accept-charset",
                                                                  "accept-encoding",
                                                                  "access-control-request-headers",
                                                                  "access-control-request-method",
                                                                  "connection",
                                                                  "content-length",
                                                                  "cookie",
                                                                  "dnt",
                                                                  "date",
                                                                  "expect",
                                                                  "host",
                                                                  "origin",
                                                                  "referer",
                                                                  "set-cookie",
                                                                  "te",
                                                                  "trailer",
                                                                  "transfer-encoding",
                                                                  "upgrade",
                                                                  "via"};
  // These prefixes cover whole families, such as "proxy-authorization" and "sec-fetch-mode". The
  // hyphen is part of the match, so a header named just "proxy" is not caught here.
  if (name.starts_with("proxy-") || name.starts_with("sec-")) return true;
  return std::find(kForbidden.begin(), kForbidden.end(), name) != kForbidden.end();
}

Expected<std::vector<http::Header>> build_header_list(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<http::Header> out;
  for (const auto& [raw_name, value] : pairs) {
    // This test comes before the forbidden one: a malformed name fails the whole list, while a
    // forbidden name is only skipped and its value never examined.
    if (!is_http_token(raw_name)) {
      return unexpected(std::string("invalid HTTP header name"));
    }
    std::string name = ascii_lowercase(raw_name);
    if (forbidden_header(name)) continue;
    for (char c : value) {
      // Plain char may be signed, and bytes from 128 up would then be negative and count as
      // control characters. As unsigned they pass; a tab passes too, but CR, LF, NUL and DEL do
      // not.
      auto b = static_cast<unsigned char>(c);
      if ((b < 32 && b != '\t') || b == 127) {
        return unexpected(std::string("failed to parse header value"));
      }
    }
    // A repeated name joins its earlier values.
    auto last = std::find_if(out.rbegin(), out.rend(),
                             [&](const http::Header& h) { return h.name == name; });
    if (last == out.rend()) {
      out.push_back(http::Header{std::move(name), value});
    } else {
      // base() of a reverse iterator points one past the element found, so the new value lands
      // right behind the last one of that name. With a:1, b:2 in the list, adding a:3 gives a:1,
      // a:3, b:2.
      out.insert(last.base(), http::Header{std::move(name), value});
    }
  }
  return out;
}

Expected<http::ProxySettings> build_proxies(const ProxyConfig& config) {
  http::ProxySettings settings;
  for (auto [scope, entry] : {std::pair{http::ProxyScope::All, &config.all},
                              std::pair{http::ProxyScope::Http, &config.http},
                              std::pair{http::ProxyScope::Https, &config.https}}) {
    // `entry` points to an optional: `*entry` tests whether the proxy was given, and `(*entry)->`
    // reaches its members.
    if (!*entry) continue;
    auto server = http::parse_proxy((*entry)->url);
    if (!server) return unexpected(std::move(server).error());
    // Runs after the parse, so an explicit `basicAuth` replaces any credentials that parsing left
    // in `server`.
    if ((*entry)->basic_auth) {
      server->username = (*entry)->basic_auth->username;
      server->password = (*entry)->basic_auth->password;
    }
    settings.rules.push_back(
        {scope, std::move(*server), http::NoProxy::parse((*entry)->no_proxy.value_or(""))});
  }
  return settings;
}

// Members are read in a fixed order, which decides the error reported when several are wrong: a
// bad method hides a bad URL. Members not named here are ignored.
Expected<ClientConfig> read_client_config(const Json& v) {
  if (!v.is_object()) return unexpected(json_type_error(v, "a map"));
  ClientConfig c;
  auto method = required_member<std::string>(v, "method");
  if (!method) return unexpected(method.error());
  c.method = std::move(*method);

  auto url_text = required_member<std::string>(v, "url");
  if (!url_text) return unexpected(url_text.error());
  auto url = Url::parse(*url_text);
  if (!url) return unexpected(field_error("url", describe(url.error())));
  c.url = std::move(*url);

  const Json* headers = given_member(v, "headers");
  // The list itself is required, but an empty array is accepted and leaves `headers` empty.
  if (headers == nullptr) return unexpected(std::string("missing field `headers`"));
  if (!headers->is_array())
    return unexpected(field_error("headers", json_type_error(*headers, "a sequence")));
  for (const Json& pair : *headers) {
    auto p = read_header_pair(pair);
    if (!p) return unexpected(field_error("headers", p.error()));
    c.headers.push_back(std::move(*p));
  }

  // From here on members may be absent. They then stay unset in the result instead of taking a
  // default, so an absent `maxRedirections` remains distinct from 0.
  auto data = optional_field<std::vector<std::uint8_t>>(v, "data");
  if (!data) return unexpected(data.error());
  c.data = std::move(*data);
  auto timeout = optional_field<std::uint64_t>(v, "connectTimeout");
  if (!timeout) return unexpected(timeout.error());
  c.connect_timeout_ms = *timeout;
  auto redirects = optional_field<std::uint32_t>(v, "maxRedirections");
  if (!redirects) return unexpected(redirects.error());
  c.max_redirections = *redirects;
  if (const Json* proxy = given_member(v, "proxy")) {
    auto p = read_proxy_config(*proxy);
    if (!p) return unexpected(field_error("proxy", p.error()));
    c.proxy = std::move(*p);
  }
  if (const Json* danger = given_member(v, "danger")) {
    auto d = read_danger(*danger);
    if (!d) return unexpected(field_error("danger", d.error()));
    c.danger = *d;
  }
  return c;
}

}  // namespace orvel::http_plugin
