// Pattern strings as part lists: the parser, and the two things generated from
// a part list, the component's regular expression and its normalised pattern string.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel::urlpattern {

enum class PartType : std::uint8_t { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier : std::uint8_t { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type;
  std::string value;  // fixed text, or the regexp of a Regexp part
  Modifier modifier = Modifier::None;
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct PatternOptions {
  std::string delimiter;  // one code point or empty
  std::string prefix;     // one code point or empty
  bool ignore_case = false;
};

inline PatternOptions default_options() { return {}; }
inline PatternOptions hostname_options() { return {".", "", false}; }
inline PatternOptions pathname_options() { return {"/", "/", false}; }

// Canonicalises a piece of fixed text of one component; the error is the reason.
using EncodingCallback = std::function<Expected<std::string, std::string>(std::string_view)>;

Expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                              const PatternOptions& options,
                                                              const EncodingCallback& encode);

struct GeneratedRegex {
  std::string source;
  std::vector<std::string> names;
};
GeneratedRegex generate_regex(const std::vector<Part>& parts, const PatternOptions& options);

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

std::string escape_pattern_string(std::string_view input);
std::string escape_regexp_string(std::string_view input);
std::string segment_wildcard_regexp(const PatternOptions& options);

}  // namespace orvel::urlpattern
