// The hook through which a cookie store takes part in requests: asked before every request
// (redirects included) and told about every response that sets cookies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/support/http/url_target.h"

namespace orvel::http {

class CookieStore {
 public:
  virtual ~CookieStore() = default;
  // The value of the cookie header for a request to `url`, none when no cookie matches.
  // Called on the thread that sends the request.
  virtual std::optional<std::string> header_for(const Target& url) = 0;
  // The set-cookie values of one response from `url`, in the order received.
  virtual void store(const Target& url, const std::vector<std::string>& set_cookie) = 0;
};

}  // namespace orvel::http
