// Regular expressions on PCRE2, in UTF mode with "$" at the very end only. PCRE2 matches
// without recursing on the machine stack, and every match here is held to a bounded amount of
// work (a match past the bound counts as none), so that neither a hostile pattern nor a long
// subject can overflow the stack or hold a thread for long. A compiled expression is immutable:
// copies share it, and any thread may match with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel {

struct RegexSyntax {
  bool ignore_case = false;
  // \w, \d, \s and the POSIX classes by Unicode properties rather than ASCII only.
  bool unicode_classes = false;
  // Closer to JavaScript's: "\u" and "\x" escapes in its forms, the empty classes "[]" and
  // "[^]", "." stopping at a carriage return as at a line feed, and subjects that are not
  // well-formed UTF-8 matched rather than refused.
  bool javascript = false;
};

struct RegexError {
  std::string message;  // PCRE2's
  std::size_t offset = 0;
};

class Regex {
 public:
  static Expected<Regex, RegexError> compile(std::string_view source, RegexSyntax syntax);

  // True when the expression matches somewhere in the subject (anchors included, so that "^...$"
  // asks for the whole of it).
  bool matches(std::string_view subject) const;
  // The captures 1..n of the first match (none for a group that did not take part), or nothing
  // when there is no match.
  std::optional<std::vector<std::optional<std::string>>> captures(std::string_view subject) const;

  // Number of capturing groups.
  std::uint32_t group_count() const { return groups_; }

 private:
  struct Deleter {
    void operator()(void* code) const;
  };
  std::shared_ptr<void> code_;  // pcre2_code_8
  std::uint32_t groups_ = 0;
};

}  // namespace orvel
