// Feeds arbitrary bytes to the URL parser: an input parsed on its own and
// against a base, then a run of setters on the result. Besides crashes and
// sanitizer reports it checks that a serialisation is printable ASCII, parses again to
// itself and that the getters stay inside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/support/url/url.h"

namespace {

using orvel::Url;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_url(const Url& u) {
  const std::string_view href = u.href();
  for (char c : href)
    check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f);
  auto again = Url::parse(href);
  check(again.has_value());
  check(again->href() == href);
  check(again->origin() == u.origin());
  // Every getter is a view into href, in order.
  for (std::string_view part : {u.protocol(), u.username(), u.password(), u.host(), u.hostname(),
                                u.port(), u.pathname(), u.search(), u.hash()}) {
    check(part.empty() ||
          (part.data() >= href.data() && part.data() + part.size() <= href.data() + href.size()));
  }
  check(href.starts_with(u.protocol()));
  check(href.ends_with(u.hash()));
  (void)u.to_file_path();
  (void)u.port_or_known_default();
  (void)u.same_origin(*again);
}

void apply(Url& u, int which, const std::string& v) {
  switch (which) {
    case 0:
      (void)u.set_href(v);
      break;
    case 1:
      u.set_protocol(v);
      break;
    case 2:
      u.set_username(v);
      break;
    case 3:
      u.set_password(v);
      break;
    case 4:
      u.set_host(v);
      break;
    case 5:
      u.set_hostname(v);
      break;
    case 6:
      u.set_port(v);
      break;
    case 7:
      u.set_pathname(v);
      break;
    case 8:
      u.set_search(v);
      break;
    default:
      u.set_hash(v);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::string input = fdp.ConsumeRandomLengthString(2048);
  const std::string base_text = fdp.ConsumeRandomLengthString(512);

  auto plain = Url::parse(input);
  if (plain) check_url(*plain);
  auto base = Url::parse(base_text);
  Url target = *Url::parse("https://user:pw@example.com:8080/p/q?x#y");
  if (base) {
    check_url(*base);
    auto relative = Url::parse(input, &*base);
    if (relative) {
      check_url(*relative);
      target = *relative;
    } else {
      target = *base;
    }
  }
  if (plain) target = *plain;

  while (fdp.remaining_bytes() > 0) {
    const int which = fdp.ConsumeIntegralInRange(0, 9);
    apply(target, which, fdp.ConsumeRandomLengthString(256));
    check_url(target);
  }
  return 0;
}
