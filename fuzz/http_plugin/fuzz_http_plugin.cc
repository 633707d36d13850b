// Feeds one input to the three parsers of the HTTP plugin that read outside text, chosen by the
// first byte: the data: URL processor, the Set-Cookie parser (with storing and selecting) and
// the cookie-file reader. Checks that what they produce reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/plugins/http/cookie_jar.h"
#include "shell/plugins/http/data_url.h"
#include "shell/support/http/url_target.h"

using namespace orvel::http_plugin;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void data_url(std::string_view text) {
  auto r = process_data_url("data:" + std::string(text));
  if (!r) return;
  // A serialised media type parses to itself.
  auto again = serialise_mime_type(r->media_type);
  check(again && *again == r->media_type);
}

void set_cookie(std::string_view text) {
  auto c = parse_set_cookie(text);
  if (c) {
    // The written form parses back to the same cookie.
    auto again = parse_set_cookie(raw_cookie_text(*c));
    check(again && raw_cookie_text(*again) == raw_cookie_text(*c));
  }
  CookieJar jar([] { return std::int64_t{1800000000}; });
  static const auto url = *orvel::http::parse_target("https://a.example.co.uk/p/q");
  jar.store(url, {std::string(text)});
  (void)jar.header_for(url);
  std::string file = jar.file_text();
  CookieJar reloaded([] { return std::int64_t{1800000000}; });
  check(reloaded.load_file_text(file));
  check(reloaded.file_text() == file);
}

void cookie_file(std::string_view text) {
  CookieJar jar([] { return std::int64_t{1800000000}; });
  if (!jar.load_file_text(text)) return;
  std::string file = jar.file_text();
  CookieJar again([] { return std::int64_t{1800000000}; });
  check(again.load_file_text(file));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      data_url(text);
      break;
    case 1:
      set_cookie(text);
      break;
    default:
      cookie_file(text);
      break;
  }
  return 0;
}
