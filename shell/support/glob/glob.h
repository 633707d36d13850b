// Shell-style glob patterns, compiled once and matched against whole texts.
//
// Syntax: "?" one character, "*" any run of characters, "**" as a whole path
// component any number of components (also none), "[...]" / "[!...]" one
// character in / not in a set with ranges ("a-z"); a "]" right after "[" or
// "[!" is taken literally, so any special character can be escaped with
// brackets ("[*]"). Characters are UTF-8 code points; invalid bytes stand for
// themselves. Matching is linear in text length times pattern length, never
// allocates and never backtracks. A compiled Glob is immutable and may be
// matched from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel {

struct GlobOptions {
  bool case_sensitive = true;
  // "*", "?" and sets never match "/"; only "**" crosses components.
  bool require_literal_separator = false;
  // A "." at the start of the text or right after "/" only matches a literal ".".
  bool require_literal_leading_dot = false;
};

struct GlobError {
  std::size_t pos = 0;  // byte offset in the pattern
  std::string msg;
  // "Pattern syntax error near position {pos}: {msg}"
  std::string to_string() const;
};

class Glob {
 public:
  static Expected<Glob, GlobError> compile(std::string_view pattern);

  // True when the whole of `text` matches.
  bool matches(std::string_view text, const GlobOptions& opts = {}) const;

  const std::string& pattern() const { return pattern_; }

  // A pattern that matches exactly `path`: every special character is put in brackets.
  static std::string escape(std::string_view path);

  // Longest pattern (in program steps) that compiles; keeps matching on the stack.
  static constexpr std::size_t kMaxSteps = 8191;

 private:
  enum class Op : std::uint8_t { Char, Any, Set, Star, StarAll, Split };
  struct Step {
    Op op;
    std::uint32_t arg;  // Char: code point; Set: set index; Split: forward jump
  };
  struct Range {
    std::uint32_t lo, hi;
  };
  struct Set {
    std::uint32_t first, count;  // into ranges_
    bool negated;
  };

  bool set_contains(const Set& set, std::uint32_t c, bool fold) const;
  template <std::size_t kFixedWords>  // 0: as many words as the program needs
  bool run(std::string_view text, const GlobOptions& opts) const;
  bool literal_matches(std::string_view text, bool fold) const;

  std::string pattern_;
  std::vector<Step> steps_;
  std::vector<Set> sets_;
  std::vector<Range> ranges_;
  bool literal_ = false;            // no wildcard at all: a plain comparison decides
  std::string pattern_literal_;     // the text a literal pattern stands for
  std::string prefix_;              // bytes of the leading plain characters ...
  std::uint32_t prefix_steps_ = 0;  // ... and the number of steps they take
  bool tail_matches_all_ = false;   // the steps after the prefix take any rest
};

}  // namespace orvel
