#include "shell/plugins/shell/open_validator.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace orvel::shell_plugin {

struct OpenValidator::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

namespace {

// Unicode classes (\w and kin) and "$" at the very end only.
constexpr std::uint32_t kOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;

Expected<pcre2_code*> compile_code(const std::string& pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   kOptions, &error, &offset, nullptr);
  if (code != nullptr) return code;
  PCRE2_UCHAR message[256];
  pcre2_get_error_message(error, message, sizeof message);
  return unexpected(std::string(reinterpret_cast<const char*>(message)) + " at offset " +
                    std::to_string(offset));
}

bool is_quantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

}  // namespace

std::string group_quantified_anchors(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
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
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
      continue;
    }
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
    if (!grouped) return unexpected(std::move(code).error());
    code = std::move(grouped);
  }
  auto owned = std::make_unique<Code>();
  owned->code = *code;
  return std::shared_ptr<const OpenValidator>(new OpenValidator(pattern, std::move(owned)));
}

OpenValidator::OpenValidator(std::string pattern, std::unique_ptr<Code> code)
    : pattern_(std::move(pattern)), code_(std::move(code)) {}

OpenValidator::~OpenValidator() = default;

bool OpenValidator::matches(std::string_view text) const {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (data == nullptr) return false;
  // Text that is not valid UTF-8 cannot come from a JSON string; PCRE2_NO_UTF_CHECK is not used,
  // so such text simply does not match.
  const int found = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                0, 0, data, nullptr);
  pcre2_match_data_free(data);
  return found >= 0;
}

std::optional<std::string> open_pattern(const nlohmann::json* setting) {
  if (setting == nullptr || setting->is_null()) return std::string(kDefaultOpenPattern);
  if (setting->is_boolean()) {
    if (setting->get<bool>()) return std::string(kDefaultOpenPattern);
    return std::nullopt;
  }
  if (setting->is_string()) return "^" + setting->get<std::string>() + "$";
  return std::string(kDefaultOpenPattern);
}

}  // namespace orvel::shell_plugin
