// The HTTP plugin's cookie store: one per application, shared by every request and redirect hop
// of `fetch`. Cookies follow RFC 6265 (domain and host-only cookies, path, expiry, Secure),
// keep their HttpOnly, SameSite and Partitioned attributes, and a server can never set one for
// a public suffix (libpsl's list). Any thread: one lock, held for a single store, selection or
// collection, never across network waits or file writes. The Set-Cookie texts are read and
// written in set_cookie.h, their dates in cookie_date.h; the cookie file's text is made in
// cookie_file_text.h and kept on disk by cookie_file.h.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/http/cookie_date.h"
#include "shell/plugins/http/set_cookie.h"
#include "shell/support/http/cookies.h"

namespace orvel::http_plugin {

enum class CookieDomain : std::uint8_t { HostOnly, Suffix, NotPresent, Empty };

struct StoredCookie {
  SetCookie raw;  // as received; gives name, value and flags
  CookieDomain domain_kind = CookieDomain::HostOnly;
  std::string domain;  // lower case
  std::string path;
  bool path_from_attribute = false;
  std::optional<std::int64_t> expires;  // Unix seconds; none: ends with the session
  std::uint64_t order = 0;              // creation order
};

// True when `domain` (lower case, no leading dot) is a public suffix.
bool is_public_suffix(std::string_view domain);

class CookieJar : public http::CookieStore {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix seconds

  explicit CookieJar(Clock now = {});

  // Called after a response changed the store (outside the lock).
  void on_change(std::function<void()> fn) { on_change_ = std::move(fn); }

  std::optional<std::string> header_for(const http::Target& url) override;
  void store(const http::Target& url, const std::vector<std::string>& set_cookie) override;

  // The cookie file's text (cookie_file_text.h): the cookies with an expiry that has not passed.
  std::string file_text() const;
  // Replaces the store with the cookies of a cookie file; false (store left as it was) when the
  // text is not a cookie file.
  bool load_file_text(std::string_view text);

  std::vector<StoredCookie> cookies() const;

 private:
  // Stores one cookie received from `host`/`path`; true when the store changed.
  bool store_one(const SetCookie& c, const http::Target& url, std::string_view request_path,
                 std::int64_t now);

  Clock now_;
  std::function<void()> on_change_;
  mutable std::mutex lock_;
  std::vector<StoredCookie> cookies_;
  std::uint64_t next_order_ = 0;
};

}  // namespace orvel::http_plugin
