#include "shell/support/urlpattern/canonicalize.h"

#include "shell/support/base/ascii.h"
#include "shell/support/url/url.h"

namespace orvel::urlpattern {
namespace {

// "https://dummy.invalid/": the special URL whose setters canonicalise values.
Url dummy_url() {
  // Never destroyed: patterns may be compiled on tasks still running while the process ends.
  static const Url* const dummy = new Url(*Url::parse("https://dummy.invalid/"));
  return *dummy;
}

std::string rejected(std::string_view what, std::string_view value) {
  return "invalid " + std::string(what) + " \"" + std::string(value) + "\"";
}

std::string without_tab_or_newline(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

Canon canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = Url::parse(std::string(value) + "://dummy.invalid/");
  if (!url) return unexpected(rejected("protocol", value));
  return std::string(url->scheme());
}

Canon canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!url.set_username(value)) return unexpected(rejected("username", value));
  return std::string(url.username());
}

Canon canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!url.set_password(value)) return unexpected(rejected("password", value));
  return std::string(url.password());
}

namespace {

Canon hostname(std::string_view value, bool pattern_text) {
  if (value.empty()) return std::string();
  std::string host = without_tab_or_newline(value);
  const std::size_t end = host.find_first_of("/?#\\");
  if (end != std::string::npos) {
    // A URL value's host ends there, as in the hostname setter. Fixed text of a
    // pattern must not smuggle a path or a query into the host: refused.
    if (pattern_text) return unexpected(rejected("hostname", value));
    host.resize(end);
  }
  if (host.empty()) return std::string();
  // A ":" outside brackets would be taken as a port by the setter and ignored.
  if (host[0] != '[' && host.find(':') != std::string::npos) {
    return unexpected(rejected("hostname", value));
  }
  Url url = dummy_url();
  if (!url.set_hostname(host)) return unexpected(rejected("hostname", value));
  return std::string(url.hostname());
}

}  // namespace

Canon canonicalize_hostname(std::string_view value) { return hostname(value, false); }

Canon canonicalize_hostname_pattern_text(std::string_view value) { return hostname(value, true); }

Canon canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':')
      return unexpected(rejected("IPv6 hostname", value));
    out += ascii_lower(c);
  }
  return out;
}

Canon canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  std::optional<Url> url;
  if (protocol && !protocol->empty()) {
    auto parsed = Url::parse(std::string(*protocol) + "://dummy.invalid/");
    if (parsed) url = std::move(*parsed);
  }
  if (!url) url = *Url::parse("dummy://dummy.invalid/");  // no default port at all
  if (!url->set_port(value)) return unexpected(rejected("port", value));
  return std::string(url->port());
}

Canon canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value[0] == '/';
  std::string modified = leading_slash ? std::string() : "/-";
  modified += value;
  Url url = dummy_url();
  if (!url.set_pathname(modified)) return unexpected(rejected("pathname", value));
  std::string_view path = url.pathname();
  if (!leading_slash) path.remove_prefix(path.size() >= 2 ? 2 : path.size());
  return std::string(path);
}

Canon canonicalize_opaque_pathname(std::string_view value) {
  // The opaque-path parser state: the path ends at "?" or "#"; C0 controls and
  // bytes above 0x7E are percent-encoded.
  const std::string clean = without_tab_or_newline(value);
  return percent_encode(std::string_view(clean).substr(0, clean.find_first_of("?#")),
                        EncodeSet::C0Control);
}

Canon canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!url.set_search("?" + std::string(value))) return unexpected(rejected("search", value));
  return std::string(url.query().value_or(""));
}

Canon canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!url.set_hash("#" + std::string(value))) return unexpected(rejected("hash", value));
  return std::string(url.fragment().value_or(""));
}

}  // namespace orvel::urlpattern
