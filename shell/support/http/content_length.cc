#include "shell/support/http/content_length.h"

#include "shell/support/base/trim.h"

namespace orvel::http {

std::optional<std::uint64_t> parse_length_value(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (kMaxContentLength - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

AnnouncedLength announced_length(const std::vector<Header>& headers) {
  AnnouncedLength out;
  for (const Header& h : headers) {
    if (h.name != "content-length") continue;
    std::string_view rest = h.value;
    for (;;) {
      std::size_t comma = rest.find(',');
      auto value = parse_length_value(trim(rest.substr(0, comma), kSpaceTab));
      if (!value || (out.length && *out.length != *value)) return {false, std::nullopt};
      out.length = value;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return out;
}

}  // namespace orvel::http
