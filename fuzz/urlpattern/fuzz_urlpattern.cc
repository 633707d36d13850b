// Builds URL patterns from arbitrary constructor strings (with or without a base
// URL) and dictionaries, and matches arbitrary URLs and dictionaries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/support/urlpattern/urlpattern.h"

namespace {

// Splits the next line off `rest`.
std::string_view take_line(std::string_view& rest) {
  const std::size_t nl = rest.find('\n');
  const std::string_view line = rest.substr(0, nl);
  // The npos case is split off because nl + 1 would wrap to 0 and hand the same text out again;
  // with it, later calls give empty lines.
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  // Bit 0 sets the option, bit 1 builds from a dictionary, bit 2 gives the constructor string a
  // base and bit 3 gives the matches one. So 12 uses the base for both building and matching,
  // while 6 ignores bit 2.
  const std::uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view pattern = take_line(rest);
  const std::string_view base = take_line(rest);
  const std::string_view url = take_line(rest);
  const orvel::UrlPatternOptions options{(flags & 1) != 0};

  // Expected needs some content at the start; both branches below overwrite it.
  orvel::Expected<orvel::UrlPattern, std::string> p = orvel::unexpected(std::string("unset"));
  if (flags & 2) {
    orvel::UrlPatternInit init;
    std::string_view fields = pattern;
    std::optional<std::string>* slots[] = {&init.protocol, &init.hostname, &init.pathname,
                                           &init.search,   &init.port,     &init.base_url};
    for (auto* slot : slots) {
      const std::size_t tab = fields.find('\t');
      // A field counts only when a tab ends it: "https\ta.com" sets the protocol and leaves the
      // hostname unset.
      if (tab == std::string_view::npos) break;
      *slot = std::string(fields.substr(0, tab));
      fields.remove_prefix(tab + 1);
    }
    p = orvel::UrlPattern::create(init, options);
  } else {
    p = orvel::UrlPattern::create(pattern, (flags & 4) ? std::optional(base) : std::nullopt,
                                  options);
  }
  if (!p) return 0;
  (void)p->protocol();
  const bool tested = p->test(url, (flags & 8) ? std::optional(base) : std::nullopt);
  const auto result = p->exec(url, (flags & 8) ? std::optional(base) : std::nullopt);
  // test and exec must agree on whether the same input matches.
  if (tested != result.has_value()) __builtin_trap();
  orvel::UrlPatternInit input;
  // Reuses the lines as a dictionary input, where only a crash or sanitizer report counts.
  input.pathname = std::string(url);
  input.hostname = std::string(base);
  (void)p->exec(input);
  return 0;
}
