// The regular expressions behind URL pattern components, on PCRE2 in UTF mode
// with JavaScript-like syntax options. PCRE2 matches without recursing on the
// machine stack and with a bounded amount of work, so a hostile pattern or a
// long URL can neither overflow the stack nor hang a caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel::urlpattern {

class Regex {
 public:
  // Compiles `source` (with "i" semantics when ignore_case); the error text on failure.
  static Expected<Regex, std::string> compile(std::string_view source, bool ignore_case);

  // True when the whole subject matches (the generated sources carry ^ and $).
  // A match that exceeds the work limit counts as no match.
  bool test(std::string_view subject) const;
  // The captures 1..n of a match (none for a group that did not take part), or
  // nothing when there is no match.
  std::optional<std::vector<std::optional<std::string>>> exec(std::string_view subject) const;

  // Number of capturing groups.
  std::uint32_t group_count() const { return groups_; }

 private:
  struct Deleter {
    void operator()(void* code) const;
  };
  std::shared_ptr<void> code_;  // pcre2_code_8, immutable once compiled and shared by copies
  std::uint32_t groups_ = 0;
};

// Unicode identifier properties, used for group names.
bool is_id_start(std::uint32_t cp);
bool is_id_continue(std::uint32_t cp);

}  // namespace orvel::urlpattern
