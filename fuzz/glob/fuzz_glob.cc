// Compiles arbitrary patterns and matches arbitrary texts under every option
// set; checks that an escaped text always matches itself exactly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/support/glob/glob.h"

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
    (void)glob->matches(text, opts);
  } else {
    if (glob.error().pos > pattern.size()) __builtin_trap();
    (void)glob.error().to_string();
  }

  auto exact = orvel::Glob::compile(orvel::Glob::escape(text));
  if (!exact || !exact->matches(text, opts)) __builtin_trap();
  return 0;
}
