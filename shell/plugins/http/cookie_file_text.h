// The text of the cookie file: the stored cookies as a JSON array, each an object of its
// Set-Cookie text ("raw_cookie"), its path and whether an attribute gave it ("path"), its
// domain ({"HostOnly": d}, {"Suffix": d}, "NotPresent" or "Empty") and its expiry
// ({"AtUtc": "1994-11-06T08:49:37Z"} or "SessionEnd"). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/http/cookie_jar.h"

namespace orvel::http_plugin {

// The file's text of the cookies that have an expiry after `now`, in their order.
std::string cookie_file_text(const std::vector<StoredCookie>& cookies, std::int64_t now);

// The cookies of a file's text, without those expired at `now`, in the file's order (their
// `order` left 0); none when the text is not a cookie file.
std::optional<std::vector<StoredCookie>> read_cookie_file_text(std::string_view text,
                                                               std::int64_t now);

}  // namespace orvel::http_plugin
