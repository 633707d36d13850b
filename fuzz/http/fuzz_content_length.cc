// Feeds Content-Length fields (one per input line) to the response-head reader and checks its
// verdict against a plain restatement of the rule: every comma-separated value, trimmed of
// spaces and tabs, is decimal digits for one number no larger than the client can count, and
// all of them are the same number.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/http/content_length.h"

namespace {

using orvel::http::Header;

void check(bool ok) {
  if (!ok) std::abort();
}

// The value as a number, or -1 when it is not one the client can hold (digits only; leading
// zeros allowed; at most kMaxContentLength).
__int128 reference_value(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (v.empty()) return -1;
  __int128 n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    if (n > static_cast<__int128>(orvel::http::kMaxContentLength)) return -1;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<Header> headers;
  bool valid = true;
  bool seen = false;
  __int128 length = -1;
  while (!input.empty() || headers.empty()) {
    const auto eol = input.find('\n');
    std::string_view line = input.substr(0, eol);
    // Lines starting with '#' are other fields, which the reader must ignore.
    const bool other = !line.empty() && line.front() == '#';
    headers.push_back({other ? "x-other" : "content-length", std::string(line)});
    if (!other) {
      std::string_view rest = line;
      for (;;) {
        const auto comma = rest.find(',');
        const __int128 v = reference_value(rest.substr(0, comma));
        if (v < 0 || (seen && v != length)) valid = false;
        seen = true;
        length = v;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
    if (eol == std::string_view::npos) break;
    input.remove_prefix(eol + 1);
  }
  const orvel::http::AnnouncedLength got = orvel::http::announced_length(headers);
  check(got.valid == valid);
  if (!valid) {
    check(!got.length.has_value());
  } else if (!seen) {
    check(!got.length.has_value());
  } else {
    check(got.length.has_value() && static_cast<__int128>(*got.length) == length);
  }
  return 0;
}
