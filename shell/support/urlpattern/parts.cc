#include "shell/support/urlpattern/parts.h"

#include <cstddef>

#include "shell/support/urlpattern/tokenizer.h"

namespace orvel::urlpattern {
namespace {

constexpr std::string_view kFullWildcard = ".*";

std::string_view modifier_string(Modifier m) {
  switch (m) {
    case Modifier::Optional:
      return "?";
    case Modifier::ZeroOrMore:
      return "*";
    case Modifier::OneOrMore:
      return "+";
    case Modifier::None:
      break;
  }
  return "";
}

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  Expected<std::vector<Part>, std::string> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume(TokenType::Char);
      const Token* name_token = try_consume(TokenType::Name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix;
        if (char_token != nullptr) prefix = std::string(char_token->value);
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        if (auto st = flush_pending(); !st) return unexpected(std::move(st.error()));
        const Token* modifier = try_consume_modifier();
        if (auto st = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !st) {
          return unexpected(std::move(st.error()));
        }
        continue;
      }
      const Token* fixed = char_token;
      if (fixed == nullptr) fixed = try_consume(TokenType::EscapedChar);
      if (fixed != nullptr) {
        pending_ += fixed->value;
        continue;
      }
      if (try_consume(TokenType::Open) != nullptr) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::Name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (try_consume(TokenType::Close) == nullptr) return unexpected(expected_text("}"));
        const Token* modifier = try_consume_modifier();
        if (auto st = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !st) {
          return unexpected(std::move(st.error()));
        }
        continue;
      }
      if (auto st = flush_pending(); !st) return unexpected(std::move(st.error()));
      if (try_consume(TokenType::End) == nullptr) return unexpected(expected_text("end"));
    }
    return std::move(parts_);
  }

 private:
  std::string expected_text(const char* what) const {
    const std::size_t at = index_ < tokens_.size() ? tokens_[index_].index : 0;
    return std::string("unexpected token at position ") + std::to_string(at) + ", expected " + what;
  }

  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    const Token* t = try_consume(TokenType::OtherModifier);
    return t != nullptr ? t : try_consume(TokenType::Asterisk);
  }
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::Regexp);
    if (name_token == nullptr && t == nullptr) t = try_consume(TokenType::Asterisk);
    return t;
  }
  std::string consume_text() {
    std::string out;
    for (;;) {
      const Token* t = try_consume(TokenType::Char);
      if (t == nullptr) t = try_consume(TokenType::EscapedChar);
      if (t == nullptr) break;
      out += t->value;
    }
    return out;
  }

  Status<> flush_pending() {
    if (pending_.empty()) return Ok{};
    auto encoded = encode_(pending_);
    if (!encoded) return unexpected(std::move(encoded.error()));
    pending_.clear();
    parts_.push_back({PartType::FixedText, std::move(*encoded), Modifier::None, {}, {}, {}});
    return Ok{};
  }

  Status<> add_part(const std::string& prefix, const Token* name_token, const Token* regexp_token,
                    const std::string& suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::None;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = Modifier::Optional;
      } else if (modifier_token->value == "*") {
        modifier = Modifier::ZeroOrMore;
      } else {
        modifier = Modifier::OneOrMore;
      }
    }
    if (name_token == nullptr && regexp_token == nullptr && modifier == Modifier::None) {
      pending_ += prefix;
      return Ok{};
    }
    if (auto st = flush_pending(); !st) return st;
    if (name_token == nullptr && regexp_token == nullptr) {
      if (prefix.empty()) return Ok{};
      auto encoded = encode_(prefix);
      if (!encoded) return unexpected(std::move(encoded.error()));
      parts_.push_back({PartType::FixedText, std::move(*encoded), modifier, {}, {}, {}});
      return Ok{};
    }
    std::string regexp_value;
    if (regexp_token == nullptr) {
      regexp_value = segment_wildcard_;
    } else if (regexp_token->type == TokenType::Asterisk) {
      regexp_value = kFullWildcard;
    } else {
      regexp_value = regexp_token->value;
    }
    PartType type = PartType::Regexp;
    if (regexp_value == segment_wildcard_) {
      type = PartType::SegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcard) {
      type = PartType::FullWildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    for (const Part& p : parts_) {
      if (p.name == name) return unexpected("duplicate group name \"" + name + "\"");
    }
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return unexpected(std::move(encoded_prefix.error()));
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return unexpected(std::move(encoded_suffix.error()));
    parts_.push_back({type, std::move(regexp_value), modifier, std::move(name),
                      std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return Ok{};
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

bool starts_with_digit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

std::uint32_t first_code_point(std::string_view s) {
  std::size_t i = 0;
  return next_code_point(s, i);
}

std::uint32_t last_code_point(std::string_view s) {
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return first_code_point(s.substr(start));
}

}  // namespace

std::string escape_pattern_string(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string escape_regexp_string(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

Expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                              const PatternOptions& options,
                                                              const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return unexpected(std::move(tokens.error()));
  return PatternParser(std::move(*tokens), options, encode).run();
}

GeneratedRegex generate_regex(const std::vector<Part>& parts, const PatternOptions& options) {
  GeneratedRegex out;
  std::string& r = out.source;
  r = "^";
  const std::string segment = segment_wildcard_regexp(options);
  for (const Part& part : parts) {
    const std::string_view mod = modifier_string(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")";
        r += mod;
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::SegmentWildcard) {
      value = segment;
    } else if (part.type == PartType::FullWildcard) {
      value = kFullWildcard;
    }
    const bool single = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        r += "(" + value + ")";
        r += mod;
      } else {
        r += "((?:" + value + ")";
        r += mod;
        r += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      r += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      r += mod;
      continue;
    }
    r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
         suffix + ")";
    if (part.modifier == Modifier::ZeroOrMore) r += "?";
  }
  r += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string r;
  const std::string segment = segment_wildcard_regexp(options);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::string_view mod = modifier_string(part.modifier);
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        r += escape_pattern_string(part.value);
      } else {
        r += "{" + escape_pattern_string(part.value) + "}";
        r += mod;
      }
      continue;
    }
    const bool custom_name = !starts_with_digit(part.name);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == Modifier::None && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::FixedText) {
        needs_grouping =
            !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = starts_with_digit(next->name);
      }
    }
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::FixedText && !previous->value.empty() &&
        !options.prefix.empty() &&
        last_code_point(previous->value) == first_code_point(options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) r += "{";
    r += escape_pattern_string(part.prefix);
    if (custom_name) r += ":" + part.name;
    if (part.type == PartType::Regexp) {
      r += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      r += "(" + segment + ")";
    } else if (part.type == PartType::FullWildcard) {
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::FixedText ||
           previous->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
        r += "*";
      } else {
        r += "(" + std::string(kFullWildcard) + ")";
      }
    }
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      r += "\\";
    }
    r += escape_pattern_string(part.suffix);
    if (needs_grouping) r += "}";
    r += mod;
  }
  return r;
}

}  // namespace orvel::urlpattern
