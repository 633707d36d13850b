/*
 * Keeps the cookies in a vector and picks those to send with a request. store parses each
 * Set-Cookie text and hands it to store_one, which rejects, adds, replaces or deletes; header_for
 * purges what has expired, filters by host, path and Secure, and joins the rest in order. `lock_`
 * guards the cookies and the order counter. The change callback runs after it is released, because
 * a callback that asks for file_text takes the same non-recursive lock.
 */
#include "shell/plugins/http/cookie_jar.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <algorithm>
#include <chrono>

#include "shell/plugins/http/cookie_file_text.h"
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

// Cookie path /docs covers /docs/a but not /docsearch. The index is in range, since a request path
// that starts with the cookie path and differs from it is longer.
bool path_match(std::string_view request, std::string_view cookie) {
  if (request == cookie) return true;
  if (!request.starts_with(cookie)) return false;
  return cookie.ends_with('/') || request[cookie.size()] == '/';
}

// Drops the last slash and what follows: /a/b gives /a and /a/b/ gives /a/b, while /a gives / and
// not an empty path.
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

CookieJar::CookieJar(Clock now) : now_(now ? std::move(now) : Clock(&system_now)) {}

std::optional<std::string> CookieJar::header_for(const http::Target& url) {
  auto parsed = Url::parse(url.href);
  const std::string_view pathname = parsed ? parsed->pathname() : std::string_view();
  const std::string path(pathname.empty() ? std::string_view("/") : pathname);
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
  // Longest path first, then oldest: a cookie for /docs comes before one for /.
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

// Call with `lock_` held. A rejected cookie leaves the store untouched.
bool CookieJar::store_one(const SetCookie& c, const http::Target& url,
                          std::string_view request_path, std::int64_t now) {
  StoredCookie s;
  s.raw = c;
  if (c.secure && url.scheme != "https") return false;  // only a secure origin sets these
  if (c.domain && !c.domain->empty()) {
    const std::string& d = *c.domain;
    // A suffix such as co.uk is refused from example.co.uk; it is accepted when it is the host
    // itself, and then as a host-only cookie.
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
  // Max-Age wins over Expires. Subtracting before comparing avoids overflow: a huge age lands on
  // kLatestCookieTime, and `now` plus the age is computed only when it fits. Zero or less gives a
  // time long past, which deletes below.
  if (c.max_age) {
    s.expires = *c.max_age <= 0
                    ? kEarliestCookieTime
                    : clamp_cookie_time(now > kLatestCookieTime - *c.max_age ? kLatestCookieTime
                                                                             : now + *c.max_age);
  } else if (c.expires) {
    s.expires = clamp_cookie_time(*c.expires);
  }

  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const StoredCookie& o) {
    return o.raw.name == s.raw.name && o.domain == s.domain && o.path == s.path;
  });
  // An already expired cookie is how a server deletes one; with nothing to delete, the store has
  // not changed.
  if (s.expires && *s.expires <= now) {
    if (same == cookies_.end()) return false;
    cookies_.erase(same);
    return true;
  }
  if (same != cookies_.end()) {
    // A replacement keeps its place among cookies of equal path length.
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

std::string CookieJar::file_text() const { return cookie_file_text(cookies(), now_()); }

bool CookieJar::load_file_text(std::string_view text) {
  auto loaded = read_cookie_file_text(text, now_());
  if (!loaded) return false;
  std::lock_guard<std::mutex> guard(lock_);
  cookies_ = std::move(*loaded);
  // The reader leaves `order` at 0; numbering by position gives each cookie a distinct age again.
  next_order_ = 0;
  for (StoredCookie& c : cookies_) c.order = next_order_++;
  return true;
}

std::vector<StoredCookie> CookieJar::cookies() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cookies_;
}

}  // namespace orvel::http_plugin
