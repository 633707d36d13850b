#include "shell/plugins/http/cookie_jar.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "shell/support/base/ascii.h"
#include "shell/support/base/trim.h"
#include "shell/support/url/url.h"

namespace orvel::http_plugin {
namespace {

// More than this many cookies: the oldest go first.
constexpr std::size_t kMaxCookies = 3000;

bool is_ip(std::string_view host) {
  std::string h(host);
  unsigned char buf[16];
  return inet_pton(AF_INET, h.c_str(), buf) == 1 || inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

bool domain_match(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.' && !is_ip(host);
}

bool path_match(std::string_view request, std::string_view cookie) {
  if (request == cookie) return true;
  if (!request.starts_with(cookie)) return false;
  return cookie.ends_with('/') || request[cookie.size()] == '/';
}

std::string default_path(std::string_view uri_path) {
  if (uri_path.empty() || uri_path.front() != '/') return "/";
  std::size_t last = uri_path.rfind('/');
  if (last == 0) return "/";
  return std::string(uri_path.substr(0, last));
}

std::int64_t system_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<std::int64_t> parse_integer(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
      n = std::numeric_limits<std::int64_t>::max();  // saturate
      continue;
    }
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second, weekday;
};

Civil civil_from_unix(std::int64_t t) {
  std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  std::int64_t secs = t - days * 86400;
  Civil c{};
  c.weekday = static_cast<unsigned>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday (4)
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  c.day = doy - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  c.year = static_cast<std::int64_t>(yoe) + era * 400 + (c.month <= 2);
  c.hour = static_cast<unsigned>(secs / 3600);
  c.minute = static_cast<unsigned>(secs / 60 % 60);
  c.second = static_cast<unsigned>(secs % 60);
  return c;
}

// Expiry times are kept within four-digit years.
constexpr std::int64_t kLatest = 253402300799;    // 9999-12-31T23:59:59Z
constexpr std::int64_t kEarliest = -62135596800;  // 0001-01-01T00:00:00Z

std::int64_t clamp_time(std::int64_t t) { return std::clamp(t, kEarliest, kLatest); }

const psl_ctx_t* psl() {
  static const psl_ctx_t* ctx = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return ctx;
}

}  // namespace

bool is_public_suffix(std::string_view domain) {
  const psl_ctx_t* ctx = psl();
  std::string d(domain);
  if (ctx == nullptr) return d.find('.') == std::string::npos;  // no list: at least the TLDs
  return psl_is_public_suffix(ctx, d.c_str()) != 0;
}

std::optional<std::int64_t> parse_cookie_date(std::string_view text) {
  auto delimiter = [](unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
  };
  std::optional<unsigned> hour, minute, second, day, month;
  std::optional<std::int64_t> year;
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !delimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view token = text.substr(start, i - start);
    if (token.empty()) continue;
    auto digits = [&](std::string_view t, std::size_t min, std::size_t max, std::size_t& used) {
      used = 0;
      while (used < t.size() && t[used] >= '0' && t[used] <= '9') ++used;
      return used >= min && used <= max;
    };
    auto number = [](std::string_view t) {
      unsigned n = 0;
      for (char c : t) n = n * 10 + static_cast<unsigned>(c - '0');
      return n;
    };
    std::size_t used = 0;
    if (!hour) {
      // hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT ( non-digit *OCTET )
      std::string_view t = token;
      std::size_t a = 0, b = 0, c = 0;
      if (digits(t, 1, 2, a) && a < t.size() && t[a] == ':' && digits(t.substr(a + 1), 1, 2, b) &&
          a + 1 + b < t.size() && t[a + 1 + b] == ':' && digits(t.substr(a + b + 2), 1, 2, c)) {
        hour = number(t.substr(0, a));
        minute = number(t.substr(a + 1, b));
        second = number(t.substr(a + b + 2, c));
        continue;
      }
    }
    if (!day && digits(token, 1, 2, used)) {
      day = number(token.substr(0, used));
      continue;
    }
    if (!month && token.size() >= 3) {
      std::string m = ascii_lowercase(token.substr(0, 3));
      auto it = std::find(kMonths.begin(), kMonths.end(), m);
      if (it != kMonths.end()) {
        month = static_cast<unsigned>(it - kMonths.begin()) + 1;
        continue;
      }
    }
    if (!year && digits(token, 2, 4, used)) {
      year = number(token.substr(0, used));
      continue;
    }
  }
  if (!hour || !minute || !second || !day || !month || !year) return std::nullopt;
  if (*year >= 70 && *year <= 99) *year += 1900;
  if (*year >= 0 && *year <= 69) *year += 2000;
  if (*day < 1 || *day > 31 || *year < 1601 || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  static constexpr std::array<unsigned, 12> kDays = {31, 29, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  if (*day > kDays[*month - 1] || (*month == 2 && *day == 29 && !leap)) return std::nullopt;
  return days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::string http_date(std::int64_t t) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  Civil c = civil_from_unix(clamp_time(t));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04lld %02u:%02u:%02u GMT", kDays[c.weekday], c.day,
                kMonths[c.month - 1], static_cast<long long>(c.year), c.hour, c.minute, c.second);
  return buf;
}

std::string utc_timestamp(std::int64_t t) {
  Civil c = civil_from_unix(clamp_time(t));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

std::optional<std::int64_t> parse_utc_timestamp(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z') {
    return std::nullopt;
  }
  auto field = [&](std::size_t at, std::size_t n) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
  };
  auto y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2),
       se = field(17, 2);
  if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 60) {
    return std::nullopt;
  }
  return days_from_civil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + *se;
}

std::optional<SetCookie> parse_set_cookie(std::string_view text) {
  std::size_t semi = text.find(';');
  std::string_view pair = text.substr(0, semi);
  std::size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  SetCookie c;
  c.name = std::string(trim(pair.substr(0, eq), kSpaceTab));
  c.value =
      std::string(trim(pair.substr(eq + 1), kSpaceTab));  // quotes, if any, are part of the value
  if (c.name.empty()) return std::nullopt;
  for (char ch : c.name + c.value) {
    auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) return std::nullopt;  // control characters
  }

  std::string_view rest = semi == std::string_view::npos ? "" : text.substr(semi + 1);
  while (!rest.empty()) {
    std::size_t next = rest.find(';');
    std::string_view av = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    std::size_t aeq = av.find('=');
    std::string key = ascii_lowercase(trim(av.substr(0, aeq), kSpaceTab));
    std::string_view val = aeq == std::string_view::npos ? "" : trim(av.substr(aeq + 1), kSpaceTab);
    if (key == "httponly") {
      c.http_only = true;
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "partitioned") {
      c.partitioned = true;
    } else if (key == "samesite") {
      if (ascii_iequals(val, "strict"))
        c.same_site = "Strict";
      else if (ascii_iequals(val, "lax"))
        c.same_site = "Lax";
      else if (ascii_iequals(val, "none"))
        c.same_site = "None";
    } else if (key == "path") {
      c.path = std::string(val);
    } else if (key == "domain") {
      std::string_view d = val;
      while (!d.empty() && d.front() == '.') d.remove_prefix(1);
      c.domain = ascii_lowercase(d);
    } else if (key == "max-age") {
      if (auto n = parse_integer(val)) c.max_age = *n;
    } else if (key == "expires") {
      if (auto t = parse_cookie_date(val)) c.expires = *t;
    }
  }
  return c;
}

std::string raw_cookie_text(const SetCookie& c) {
  std::string out = c.name + "=" + c.value;
  if (c.http_only) out += "; HttpOnly";
  if (c.same_site) out += "; SameSite=" + *c.same_site;
  if (c.partitioned) out += "; Partitioned";
  if (c.secure) out += "; Secure";
  if (c.path) out += "; Path=" + *c.path;
  if (c.domain) {
    // A domain left with leading white space once its dots were dropped ("Domain=.\tx") keeps
    // a dot in front: the reader would trim the space away, and the text must read back the same.
    const bool space =
        !c.domain->empty() && (c.domain->front() == ' ' || c.domain->front() == '\t');
    out += space ? "; Domain=." : "; Domain=";
    out += *c.domain;
  }
  if (c.max_age) out += "; Max-Age=" + std::to_string(*c.max_age);
  if (c.expires) out += "; Expires=" + http_date(*c.expires);
  return out;
}

CookieJar::CookieJar(Clock now) : now_(now ? std::move(now) : Clock(&system_now)) {}

std::optional<std::string> CookieJar::header_for(const http::Target& url) {
  auto parsed = Url::parse(url.href);
  std::string path = parsed ? std::string(parsed->pathname()) : "/";
  if (path.empty()) path = "/";
  bool secure = url.scheme == "https";
  std::int64_t now = now_();

  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(cookies_, [&](const StoredCookie& c) { return c.expires && *c.expires <= now; });
  std::vector<const StoredCookie*> match;
  for (const StoredCookie& c : cookies_) {
    bool host_ok = c.domain_kind == CookieDomain::HostOnly ? url.host == c.domain
                   : c.domain_kind == CookieDomain::Suffix ? domain_match(url.host, c.domain)
                                                           : false;
    if (!host_ok || !path_match(path, c.path) || (c.raw.secure && !secure)) continue;
    match.push_back(&c);
  }
  if (match.empty()) return std::nullopt;
  std::stable_sort(match.begin(), match.end(), [](const StoredCookie* a, const StoredCookie* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->order < b->order;
  });
  std::string header;
  for (const StoredCookie* c : match) {
    if (!header.empty()) header += "; ";
    header += c->raw.name + "=" + c->raw.value;
  }
  return header;
}

bool CookieJar::store_one(const SetCookie& c, const http::Target& url,
                          std::string_view request_path, std::int64_t now) {
  StoredCookie s;
  s.raw = c;
  if (c.secure && url.scheme != "https") return false;  // only a secure origin sets these
  if (c.domain && !c.domain->empty()) {
    const std::string& d = *c.domain;
    if (is_public_suffix(d)) {
      if (d != url.host) return false;
      s.domain_kind = CookieDomain::HostOnly;
      s.domain = url.host;
    } else {
      if (!domain_match(url.host, d)) return false;
      s.domain_kind = CookieDomain::Suffix;
      s.domain = d;
    }
  } else {
    s.domain_kind = CookieDomain::HostOnly;
    s.domain = url.host;
  }
  if (c.path && !c.path->empty() && c.path->front() == '/') {
    s.path = *c.path;
    s.path_from_attribute = true;
  } else {
    s.path = default_path(request_path);
  }
  if (c.max_age) {
    s.expires = *c.max_age <= 0
                    ? kEarliest
                    : clamp_time(now > kLatest - *c.max_age ? kLatest : now + *c.max_age);
  } else if (c.expires) {
    s.expires = clamp_time(*c.expires);
  }

  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const StoredCookie& o) {
    return o.raw.name == s.raw.name && o.domain == s.domain && o.path == s.path;
  });
  if (s.expires && *s.expires <= now) {
    if (same == cookies_.end()) return false;
    cookies_.erase(same);
    return true;
  }
  if (same != cookies_.end()) {
    s.order = same->order;
    *same = std::move(s);
    return true;
  }
  s.order = next_order_++;
  cookies_.push_back(std::move(s));
  if (cookies_.size() > kMaxCookies) {
    auto oldest = std::min_element(
        cookies_.begin(), cookies_.end(),
        [](const StoredCookie& a, const StoredCookie& b) { return a.order < b.order; });
    cookies_.erase(oldest);
  }
  return true;
}

void CookieJar::store(const http::Target& url, const std::vector<std::string>& set_cookie) {
  auto parsed = Url::parse(url.href);
  std::string path = parsed ? std::string(parsed->pathname()) : "/";
  std::int64_t now = now_();
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const std::string& text : set_cookie) {
      auto c = parse_set_cookie(text);
      if (c && store_one(*c, url, path, now)) changed = true;
    }
  }
  if (changed && on_change_) on_change_();
}

std::string CookieJar::file_text() const {
  std::int64_t now = now_();
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  std::lock_guard<std::mutex> guard(lock_);
  for (const StoredCookie& c : cookies_) {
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
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool CookieJar::load_file_text(std::string_view text) {
  std::vector<StoredCookie> loaded;
  std::int64_t now = now_();
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return false;
  for (const auto& e : json) {
    if (!e.is_object()) return false;
    auto raw = e.find("raw_cookie");
    auto path = e.find("path");
    auto domain = e.find("domain");
    auto expires = e.find("expires");
    if (raw == e.end() || !raw->is_string() || path == e.end() || !path->is_array() ||
        path->size() != 2 || !(*path)[0].is_string() || !(*path)[1].is_boolean() ||
        domain == e.end() || expires == e.end()) {
      return false;
    }
    auto parsed = parse_set_cookie(raw->get<std::string>());
    if (!parsed) return false;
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
        return false;
      c.domain = ascii_lowercase(domain->begin().value().get<std::string>());
    } else if (*domain == "NotPresent") {
      c.domain_kind = CookieDomain::NotPresent;
    } else if (*domain == "Empty") {
      c.domain_kind = CookieDomain::Empty;
    } else {
      return false;
    }
    if (expires->is_object() && expires->size() == 1 && expires->contains("AtUtc") &&
        (*expires)["AtUtc"].is_string()) {
      auto t = parse_utc_timestamp((*expires)["AtUtc"].get<std::string>());
      if (!t) return false;
      c.expires = *t;
    } else if (*expires != "SessionEnd") {
      return false;
    }
    if (c.expires && *c.expires <= now) continue;
    loaded.push_back(std::move(c));
  }
  std::lock_guard<std::mutex> guard(lock_);
  cookies_ = std::move(loaded);
  next_order_ = 0;
  for (StoredCookie& c : cookies_) c.order = next_order_++;
  return true;
}

std::vector<StoredCookie> CookieJar::cookies() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cookies_;
}

}  // namespace orvel::http_plugin
