// The check every path or URL given to shell `open` passes: a regular expression built once, at
// start, from the plugin's "open" setting.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/support/base/expected.h"
#include "shell/support/base/regex.h"

namespace orvel::shell_plugin {

// The pattern used when the setting is absent or true.
inline constexpr std::string_view kDefaultOpenPattern =
    "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

class OpenValidator {
 public:
  // Compiles the pattern; the error is the engine's message. A quantifier that follows an anchor
  // ("^*") makes the anchor optional, as in "(?:^)*", even where the engine refuses the short form.
  static Expected<std::shared_ptr<const OpenValidator>> compile(const std::string& pattern);
  OpenValidator(const OpenValidator&) = delete;
  OpenValidator& operator=(const OpenValidator&) = delete;

  // An unanchored search: true when the pattern matches anywhere in the text. Any thread.
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  OpenValidator(std::string pattern, Regex code);
  std::string pattern_;
  Regex code_;
};

// The pattern the setting asks for: absent or true gives the default, a string S gives
// "^" + S + "$", false gives none (every `open` is then refused). Other values are not settings
// this program knows: they give the default.
std::optional<std::string> open_pattern(const nlohmann::json* setting);

// A pattern with each anchor that a quantifier follows put in a group of its own ("^*" becomes
// "(?:^)*"); escapes and bracket expressions are left alone.
std::string group_quantified_anchors(std::string_view pattern);

}  // namespace orvel::shell_plugin
