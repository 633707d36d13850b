// Trimming white space off text. Each reader says which bytes count as white space where it
// trims, since the formats differ; the sets below are the ones they use. Pure functions; any
// thread.
#pragma once

#include <string_view>

namespace orvel {

// Space and tab: HTTP's optional white space (header fields, parameters, cookies).
inline constexpr std::string_view kSpaceTab = " \t";
// Space, tab, line feed and carriage return: the Fetch standard's HTTP white space, which is
// also JSON's insignificant white space.
inline constexpr std::string_view kHttpWhitespace = " \t\n\r";
// kHttpWhitespace and form feed: the Infra standard's ASCII white space.
inline constexpr std::string_view kAsciiWhitespace = " \t\n\f\r";
// kAsciiWhitespace and vertical tab: what C's isspace accepts in the "C" locale.
inline constexpr std::string_view kCWhitespace = " \t\n\v\f\r";

// The text without the bytes of `space` at its start. The result always views into `text`.
constexpr std::string_view trim_front(std::string_view text, std::string_view space) {
  const auto first = text.find_first_not_of(space);
  return text.substr(first == std::string_view::npos ? text.size() : first);
}

// The text without the bytes of `space` at its end.
constexpr std::string_view trim_back(std::string_view text, std::string_view space) {
  const auto last = text.find_last_not_of(space);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The text without the bytes of `space` at either end.
constexpr std::string_view trim(std::string_view text, std::string_view space) {
  return trim_back(trim_front(text, space), space);
}

}  // namespace orvel
