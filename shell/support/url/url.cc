// Url: getters over the stored serialisation, origins, file paths and setters.
#include "shell/support/url/url.h"

#include <algorithm>

#include "shell/support/url/url_parser.h"

namespace orvel {

std::string_view to_string(UrlError e) noexcept {
  switch (e) {
    case UrlError::EmptyHost:
      return "EmptyHost";
    case UrlError::IdnaError:
      return "IdnaError";
    case UrlError::InvalidPort:
      return "InvalidPort";
    case UrlError::InvalidIpv4Address:
      return "InvalidIpv4Address";
    case UrlError::InvalidIpv6Address:
      return "InvalidIpv6Address";
    case UrlError::InvalidDomainCharacter:
      return "InvalidDomainCharacter";
    case UrlError::RelativeUrlWithoutBase:
      return "RelativeUrlWithoutBase";
    case UrlError::RelativeUrlWithCannotBeABaseBase:
      return "RelativeUrlWithCannotBeABaseBase";
    case UrlError::SetHostOnCannotBeABaseUrl:
      return "SetHostOnCannotBeABaseUrl";
    case UrlError::Overflow:
      return "Overflow";
  }
  // Reached for a value outside the enumerators, for example one cast from an integer.
  return "UnknownUrlError";
}

std::string_view describe(UrlError e) noexcept {
  switch (e) {
    case UrlError::EmptyHost:
      return "empty host";
    case UrlError::IdnaError:
      return "invalid international domain name";
    case UrlError::InvalidPort:
      return "invalid port number";
    case UrlError::InvalidIpv4Address:
      return "invalid IPv4 address";
    case UrlError::InvalidIpv6Address:
      return "invalid IPv6 address";
    case UrlError::InvalidDomainCharacter:
      return "invalid domain character";
    case UrlError::RelativeUrlWithoutBase:
      return "relative URL without a base";
    case UrlError::RelativeUrlWithCannotBeABaseBase:
      return "relative URL with a cannot-be-a-base base";
    case UrlError::SetHostOnCannotBeABaseUrl:
      return "a cannot-be-a-base URL doesn\u2019t have a host to set";
    case UrlError::Overflow:
      return "URLs more than 4 GB are not supported";
  }
  return "unknown URL error";
}

// The comparison is exact, so the scheme has to be in lower case already: "HTTP" is not special.
bool is_special_scheme(std::string_view scheme) noexcept {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws";
    case 3:
      return scheme == "ftp" || scheme == "wss";
    case 4:
      return scheme == "http" || scheme == "file";
    case 5:
      return scheme == "https";
    default:
      return false;
  }
}

std::optional<std::uint16_t> default_port_for_scheme(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // This includes "file", which is special but has no port.
  return std::nullopt;
}

// ---- parsing ----

Expected<Url, UrlError> Url::parse(std::string_view input, const Url* base) {
  // Parses on one thread share this record, so its strings can keep their buffers from one call to
  // the next. The Url is built from it before another parse can overwrite it.
  thread_local UrlRecord record;
  auto r = UrlParser::run(input, base, record, ParseState::None);
  if (!r) return unexpected(r.error());
  return UrlParser::to_url(record);
}

Expected<Url, UrlError> Url::parse(std::string_view input, std::string_view base) {
  auto b = parse(base);
  // An invalid base is reported with its own error, before input is looked at.
  if (!b) return b;
  return parse(input, &*b);
}

bool Url::can_parse(std::string_view input, const Url* base) {
  return parse(input, base).has_value();
}

// ---- getters ----

std::string_view Url::protocol() const noexcept {
  return std::string_view(s_).substr(0, scheme_end_ + 1);
}
std::string_view Url::scheme() const noexcept {
  return std::string_view(s_).substr(0, scheme_end_);
}
std::string_view Url::username() const noexcept {
  return std::string_view(s_).substr(username_start_, username_end_ - username_start_);
}
std::string_view Url::password() const noexcept {
  return std::string_view(s_).substr(password_start_, password_end_ - password_start_);
}
bool Url::has_credentials() const noexcept {
  return username_end_ != username_start_ || password_end_ != password_start_;
}
std::string_view Url::hostname() const noexcept {
  return std::string_view(s_).substr(host_start_, host_end_ - host_start_);
}
std::string_view Url::host() const noexcept {
  // With a port, the text up to the path is "h:81"; without one it stops at the host, as more may
  // stand between host and path than a port.
  const std::uint32_t end = port_ ? path_start_ : host_end_;
  return std::string_view(s_).substr(host_start_, end - host_start_);
}
std::string_view Url::port() const noexcept {
  if (!port_) return {};
  // The 1 added and subtracted skips the colon: in the example above, 16 - 13 - 1 = 2 characters,
  // "81".
  return std::string_view(s_).substr(host_end_ + 1, path_start_ - host_end_ - 1);
}
std::string_view Url::pathname() const noexcept {
  // The path ends at '?' if there is a query, else at '#', else at the end of the text.
  const std::uint32_t end = query_start_ != npos_      ? query_start_
                            : fragment_start_ != npos_ ? fragment_start_
                                                       : static_cast<std::uint32_t>(s_.size());
  return std::string_view(s_).substr(path_start_, end - path_start_);
}
std::optional<std::string_view> Url::query() const noexcept {
  // No query gives nullopt, while a bare "?" gives an empty view. search does not tell the two
  // apart and is empty for both; fragment and hash differ in the same way.
  if (query_start_ == npos_) return std::nullopt;
  const std::uint32_t end =
      fragment_start_ != npos_ ? fragment_start_ : static_cast<std::uint32_t>(s_.size());
  return std::string_view(s_).substr(query_start_ + 1, end - query_start_ - 1);
}
std::optional<std::string_view> Url::fragment() const noexcept {
  if (fragment_start_ == npos_) return std::nullopt;
  return std::string_view(s_).substr(fragment_start_ + 1);
}
std::string_view Url::search() const noexcept {
  const auto q = query();
  if (!q || q->empty()) return {};
  // The extra character is the '?' itself, which query leaves out.
  return std::string_view(s_).substr(query_start_, q->size() + 1);
}
std::string_view Url::hash() const noexcept {
  const auto f = fragment();
  if (!f || f->empty()) return {};
  return std::string_view(s_).substr(fragment_start_);
}

std::optional<std::uint16_t> Url::port_or_known_default() const noexcept {
  if (port_) return port_;
  return default_port_for_scheme(scheme());
}

// ---- origins ----

namespace {

// The URL whose origin a URL has: itself, the URL inside a blob: URL, or none for
// an opaque origin.
std::optional<Url> origin_source(const Url& u) {
  if (u.scheme() == "blob") {
    auto inner = Url::parse(u.pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return std::move(*inner);
    }
    return std::nullopt;
  }
  if (u.is_special() && u.scheme() != "file") return u;
  return std::nullopt;
}

bool has_tuple_origin(const Url& u) { return u.is_special() && u.scheme() != "file"; }

}  // namespace

std::string Url::origin() const {
  if (scheme() == "blob") {
    const auto src = origin_source(*this);
    // The inner URL is http or https, so this goes one level deep and no further.
    return src ? src->origin() : std::string("null");
  }
  if (!has_tuple_origin(*this)) return "null";
  std::string out;
  // 3 is for "://" and 6 for a colon and a port of up to five digits.
  out.reserve(scheme_end_ + 3 + (host_end_ - host_start_) + 6);
  out.append(scheme()).append("://").append(hostname());
  if (port_) out.append(":").append(port());
  return out;
}

bool Url::same_origin(const Url& other) const {
  // Two special URLs are compared in place, without building a string or a copy. Because of the
  // last test a file URL does not even share an origin with itself.
  if (special_ && other.special_) {
    return port_ == other.port_ && hostname() == other.hostname() && scheme() == other.scheme() &&
           scheme() != "file";
  }
  // At least one of the two is not special here. Unless a blob: URL is involved, that one has an
  // opaque origin, which equals no other.
  if (scheme() != "blob" && other.scheme() != "blob") return false;  // an opaque origin
  const auto a = origin_source(*this);
  const auto b = origin_source(other);
  // The sources found are special URLs, so the nested call is settled by its first branch.
  return a && b && a->same_origin(*b);
}

// ---- file paths ----

std::optional<std::string> Url::to_file_path() const {
  if (opaque_path_) return std::nullopt;
  if (host_kind_ != HostKind::None && host_kind_ != HostKind::Empty && hostname() != "localhost") {
    return std::nullopt;
  }
  const std::string_view path = pathname();
  if (path.empty()) return std::nullopt;
  std::string out;
  out.reserve(path.size());
  std::size_t start = 1;  // path[0] == '/'
  for (;;) {
    const std::size_t end = path.find('/', start);
    // The path is split first and decoded after, so an encoded slash is not taken for a separator.
    // "/a%20b/c" gives "/a b/c", and a trailing slash survives as an empty last segment.
    const std::string segment =
        percent_decode(path.substr(start, end == path.npos ? path.npos : end - start));
    // A decoded "/" would split a segment and a NUL would cut the path short.
    if (segment.find('/') != segment.npos || segment.find('\0') != segment.npos) {
      return std::nullopt;
    }
    out.push_back('/');
    out += segment;
    if (end == path.npos) break;
    start = end + 1;
  }
  return out;
}

// ---- setters ----

namespace {

// Serialises the edited record back into `url`; a record that no longer fits
// leaves the URL unchanged.
bool commit(Url& url, const UrlRecord& r, bool accepted) {
  // The new URL is built completely before the old one is replaced. accepted is the parser's
  // verdict and does not hold back the assignment: what the parser had changed in the record
  // before it stopped is kept.
  auto u = UrlParser::to_url(r);
  if (!u) return false;
  url = std::move(*u);
  return accepted;
}

// Trailing spaces of an opaque path are only kept while a query or fragment
// follows them.
void strip_trailing_spaces_from_opaque_path(UrlRecord& r) {
  // The URL Standard trims spaces at the end of its input, so a path left last with such spaces
  // would not come back the same from the serialised text.
  if (!r.opaque_path || r.has_fragment || r.has_query) return;
  while (!r.path.empty() && r.path.back() == ' ') r.path.pop_back();
}

}  // namespace

// Parsed without a base, so a relative value fails, and a failure leaves the URL as it was.
Status<UrlError> Url::set_href(std::string_view value) {
  auto u = parse(value);
  if (!u) return unexpected(u.error());
  *this = std::move(*u);
  return Ok{};
}

bool Url::set_protocol(std::string_view value) {
  UrlRecord r;
  UrlParser::to_record(*this, r);
  std::string input;
  input.reserve(value.size() + 1);
  // The scheme is read up to a ':', so one is added to let the caller pass plain "https".
  input.append(value).push_back(':');
  const auto st = UrlParser::run(input, nullptr, r, ParseState::SchemeStart);
  return commit(*this, r, st.has_value());
}

bool Url::set_username(std::string_view value) {
  UrlRecord r;
  UrlParser::to_record(*this, r);
  // A URL that cannot have credentials ignores the change and still returns true. False is kept
  // for a value the parser refuses or a result that does not fit.
  if (r.cannot_have_credentials_or_port()) return true;
  // A ':' or '@' in the value is encoded, so it cannot be mistaken for a separator: "a@b" is
  // stored as "a%40b". A '%' is left alone, so existing escapes are not encoded twice.
  r.username = percent_encode(value, EncodeSet::Userinfo);
  return commit(*this, r, true);
}

bool Url::set_password(std::string_view value) {
  UrlRecord r;
  UrlParser::to_record(*this, r);
  if (r.cannot_have_credentials_or_port()) return true;
  r.password = percent_encode(value, EncodeSet::Userinfo);
  return commit(*this, r, true);
}

bool Url::set_host(std::string_view value) {
  // An opaque path leaves no place for a host; like the credentials case, this counts as ignored
  // and not as refused.
  if (opaque_path_) return true;
  UrlRecord r;
  UrlParser::to_record(*this, r);
  // The parser starts at the host with the rest of the record already filled in, so the other
  // parts carry over into the new URL.
  const auto st = UrlParser::run(value, nullptr, r, ParseState::Host);
  return commit(*this, r, st.has_value());
}

bool Url::set_hostname(std::string_view value) {
  if (opaque_path_) return true;
  UrlRecord r;
  UrlParser::to_record(*this, r);
  // Starts in the Hostname state, which in the URL Standard does not go on to read a port, unlike
  // the Host state.
  const auto st = UrlParser::run(value, nullptr, r, ParseState::Hostname);
  return commit(*this, r, st.has_value());
}

bool Url::set_port(std::string_view value) {
  UrlRecord r;
  UrlParser::to_record(*this, r);
  if (r.cannot_have_credentials_or_port()) return true;
  if (value.empty()) {
    // In the record -1 stands for no port, so an empty value removes it.
    r.port = -1;
    return commit(*this, r, true);
  }
  const auto st = UrlParser::run(value, nullptr, r, ParseState::Port);
  return commit(*this, r, st.has_value());
}

bool Url::set_pathname(std::string_view value) {
  if (opaque_path_) return true;
  UrlRecord r;
  UrlParser::to_record(*this, r);
  // The old path is emptied first so that the new one replaces it and is not added to it.
  r.path.clear();
  const auto st = UrlParser::run(value, nullptr, r, ParseState::PathStart);
  if (r.scheme == "file") {
    // A file path set through pathname drops its leading empty segments ("//x" -> "/x").
    const std::size_t slashes = std::min(r.path.find_first_not_of('/'), r.path.size());
    // A path made of slashes alone counts its full length, so "///" becomes "/". For "///x"
    // slashes is 3 and two characters are erased, leaving "/x".
    const bool stripped = slashes > 1;
    if (stripped) r.path.erase(0, slashes - 1);
    // A drive letter that became the first segment reads as one ("C|" -> "C:"),
    // as it would when the href is parsed again.
    if (stripped && r.path.size() >= 3 && (r.path.size() == 3 || r.path[3] == '/') &&
        r.path[2] == '|' && ((r.path[1] | 0x20) >= 'a' && (r.path[1] | 0x20) <= 'z')) {
      // For example "//C|/x" was cut to "/C|/x" and becomes "/C:/x". Setting bit 0x20 folds the
      // letter to lower case for the test; the path keeps its own case.
      r.path[2] = ':';
    }
  }
  return commit(*this, r, st.has_value());
}

bool Url::set_search(std::string_view value) {
  UrlRecord r;
  UrlParser::to_record(*this, r);
  if (value.empty()) {
    r.query.clear();
    // The flag is cleared before the stripping, which does nothing while a query or fragment is
    // still marked as present.
    r.has_query = false;
    strip_trailing_spaces_from_opaque_path(r);
    return commit(*this, r, true);
  }
  if (value.front() == '?') value.remove_prefix(1);
  r.query.clear();
  r.has_query = true;
  const auto st = UrlParser::run(value, nullptr, r, ParseState::Query);
  return commit(*this, r, st.has_value());
}

bool Url::set_hash(std::string_view value) {
  UrlRecord r;
  UrlParser::to_record(*this, r);
  if (value.empty()) {
    r.fragment.clear();
    r.has_fragment = false;
    // With the fragment gone, an opaque path may now be the last part of the URL, as when "#f" is
    // removed from "data:x #f".
    strip_trailing_spaces_from_opaque_path(r);
    return commit(*this, r, true);
  }
  // As in set_search, a lone "#" sets an empty fragment, and an empty value removes it.
  if (value.front() == '#') value.remove_prefix(1);
  r.fragment.clear();
  r.has_fragment = true;
  const auto st = UrlParser::run(value, nullptr, r, ParseState::Fragment);
  return commit(*this, r, st.has_value());
}

}  // namespace orvel
