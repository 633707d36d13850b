/*
 * Builds the regular expression that guards shell `open` and runs it against a given text.
 * open_pattern turns the setting into a pattern, OpenValidator::compile makes an immutable shared
 * validator from it, and matches does the search. When the engine refuses a pattern, compile tries
 * once more with group_quantified_anchors applied.
 */
#include "shell/plugins/shell/open_validator.h"

namespace orvel::shell_plugin {
namespace {

// Unicode classes (\w and kin).
Expected<Regex> compile_code(const std::string& pattern) {
  auto code = Regex::compile(pattern, {.unicode_classes = true});
  if (code) return std::move(*code);
  return unexpected(code.error().message + " at offset " + std::to_string(code.error().offset));
}

// "{" counts even where it would be a literal; the extra group around the anchor does not change
// the meaning then.
bool is_quantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

}  // namespace

std::string group_quantified_anchors(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // An escape is copied as a pair, so "\^*" is not taken for an anchor and "\[" opens no class.
    // A lone backslash at the end falls through and is copied as it stands.
    if (c == '\\' && i + 1 < pattern.size()) {
      out += c;
      out += pattern[++i];
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      out += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      // A "]" right after "[" or "[^" is a member, not the end.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      // Without this step "[]^*]" would seem to end at its first "]", and the "^*" inside the
      // class would be rewritten as an anchor.
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
      continue;
    }
    // Only the anchor is wrapped; the quantifier is copied by the next round. So "^*a$" becomes
    // "(?:^)*a$", its "$" untouched because nothing follows it.
    if ((c == '^' || c == '$') && i + 1 < pattern.size() && is_quantifier(pattern[i + 1])) {
      out += "(?:";
      out += c;
      out += ')';
      continue;
    }
    out += c;
  }
  return out;
}

Expected<std::shared_ptr<const OpenValidator>> OpenValidator::compile(const std::string& pattern) {
  auto code = compile_code(pattern);
  if (!code) {
    auto grouped = compile_code(group_quantified_anchors(pattern));
    // Reports the error of the first attempt, whose offset refers to the pattern as given and not
    // to the rewritten one.
    if (!grouped) return unexpected(std::move(code).error());
    code = std::move(grouped);
  }
  // The validator keeps the pattern as given even if the grouped form was compiled, so pattern()
  // returns the caller's text.
  return std::shared_ptr<const OpenValidator>(new OpenValidator(pattern, std::move(*code)));
}

OpenValidator::OpenValidator(std::string pattern, Regex code)
    : pattern_(std::move(pattern)), code_(std::move(code)) {}

bool OpenValidator::matches(std::string_view text) const {
  // Text that is not valid UTF-8 cannot come from a JSON string; the expression is not compiled
  // for such subjects, so such text simply does not match.
  return code_.matches(text);
}

std::optional<std::string> open_pattern(const nlohmann::json* setting) {
  if (setting == nullptr || setting->is_null()) return std::string(kDefaultOpenPattern);
  if (setting->is_boolean()) {
    if (setting->get<bool>()) return std::string(kDefaultOpenPattern);
    return std::nullopt;
  }
  // The added "^" can meet a leading quantifier: the setting "*a" gives "^*a$", which is where the
  // grouping in compile comes in.
  if (setting->is_string()) return "^" + setting->get<std::string>() + "$";
  return std::string(kDefaultOpenPattern);
}

}  // namespace orvel::shell_plugin
