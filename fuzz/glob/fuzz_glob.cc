// Compiles arbitrary patterns and matches arbitrary texts under every option
// set; checks that an escaped text always matches itself exactly and, for short
// inputs, that the result agrees with the slow reference matcher.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/support/glob/glob.h"
#include "tests/unit/glob/reference_glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = rest.find('\0');
  const std::string_view pattern = rest.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
  const orvel::GlobOptions opts{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};

  auto glob = orvel::Glob::compile(pattern);
  if (glob) {
    const bool got = glob->matches(text, opts);
    if (pattern.size() <= 64 && text.size() <= 64) {
      const auto ref = orvel::reference::parse(pattern);
      if (!ref || orvel::reference::matches(*ref, text, opts) != got) __builtin_trap();
    }
  } else {
    if (glob.error().pos > pattern.size()) __builtin_trap();
    (void)glob.error().to_string();
  }

  auto exact = orvel::Glob::compile(orvel::Glob::escape(text));
  if (!exact || !exact->matches(text, opts)) __builtin_trap();
  return 0;
}
