/*
 * Cuts a pattern string into tokens in one left-to-right pass. The loop in run() decodes the code
 * point at index_ and either adds a one-character token or hands over to the method for an escape,
 * a name or a group. Those methods finish through add() or error(), and add() is what moves index_
 * on. Under the strict policy the first error ends the run; under the lenient one it becomes a
 * token and the scan goes on.
 */
#include "shell/support/urlpattern/tokenizer.h"

#include "shell/support/base/unicode.h"
#include "shell/support/base/utf8.h"

namespace orvel::urlpattern {

std::uint32_t next_code_point(std::string_view s, std::size_t& i) {
  // A failed decode reads as U+FFFD, which is no identifier character, so it ends a group name.
  return decode_utf8(s, i).value_or(0xFFFD);
}

// ASCII is decided here without the property expressions. A digit may follow but not lead: ":id2"
// is the name "id2", while ":2" has no name.
bool is_valid_name_code_point(std::uint32_t cp, bool first) {
  if (cp == '$' || cp == '_') return true;
  if (cp < 0x80) {
    const bool alpha = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    return first ? alpha : alpha || (cp >= '0' && cp <= '9');
  }
  if (!first && (cp == 0x200C || cp == 0x200D)) return true;
  return first ? is_id_start(cp) : is_id_continue(cp);
}

namespace {

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Expected<std::vector<Token>, std::string> run() {
    while (index_ < input_.size()) {
      std::size_t next = index_;
      const std::uint32_t c = next_code_point(input_, next);
      Status<> st = Ok{};
      if (c == '*') {
        add(TokenType::Asterisk, next, index_, next - index_);
      } else if (c == '+' || c == '?') {
        add(TokenType::OtherModifier, next, index_, next - index_);
      } else if (c == '\\') {
        st = escaped(next);
      } else if (c == '{') {
        add(TokenType::Open, next, index_, next - index_);
      } else if (c == '}') {
        add(TokenType::Close, next, index_, next - index_);
      } else if (c == ':') {
        st = name(next);
      } else if (c == '(') {
        st = regexp(next);
      } else {
        add(TokenType::Char, next, index_, next - index_);
      }
      if (!st) return unexpected(std::move(st.error()));
    }
    tokens_.push_back({TokenType::End, index_, {}});
    return std::move(tokens_);
  }

 private:
  void add(TokenType type, std::size_t next, std::size_t value_pos, std::size_t value_len) {
    // The token takes the old index_ as its start, so it must be stored before index_ changes.
    tokens_.push_back({type, index_, input_.substr(value_pos, value_len)});
    index_ = next;
  }

  // `next` is where scanning resumes. A failed group passes the position after "(", so its content
  // is tokenised afresh: lenient "(?a)" gives InvalidChar "(", OtherModifier "?", Char "a" and
  // Char ")".
  Status<> error(std::size_t next, std::size_t value_pos, const char* what) {
    if (policy_ == TokenizePolicy::Strict) {
      return unexpected(std::string(what) + " at position " + std::to_string(value_pos));
    }
    add(TokenType::InvalidChar, next, value_pos, next - value_pos);
    return Ok{};
  }

  Status<> escaped(std::size_t next) {
    if (next >= input_.size()) return error(next, index_, "trailing escape");
    const std::size_t start = next;
    next_code_point(input_, next);
    add(TokenType::EscapedChar, next, start, next - start);
    return Ok{};
  }

  Status<> name(std::size_t next) {
    const std::size_t start = next;
    std::size_t pos = start;
    while (pos < input_.size()) {
      std::size_t after = pos;
      const std::uint32_t c = next_code_point(input_, after);
      // ":a-b" yields the name "a" and leaves "-b" for later tokens.
      if (!is_valid_name_code_point(c, pos == start)) break;
      pos = after;
    }
    if (pos <= start) return error(start, index_, "missing group name");
    add(TokenType::Name, pos, start, pos - start);
    return Ok{};
  }

  Status<> regexp(std::size_t next) {
    std::size_t depth = 1;
    const std::size_t start = next;
    std::size_t pos = start;
    while (pos < input_.size()) {
      const auto c = static_cast<unsigned char>(input_[pos]);
      if (c >= 0x80) return error(start, index_, "non-ASCII character in regular expression");
      if (pos == start && c == '?') return error(start, index_, "regular expression starts with ?");
      if (c == '\\') {
        if (pos + 1 >= input_.size()) return error(start, index_, "trailing escape");
        if (static_cast<unsigned char>(input_[pos + 1]) >= 0x80) {
          return error(start, index_, "non-ASCII character in regular expression");
        }
        // The escaped character is skipped with its backslash, so "\)" does not close the group.
        pos += 2;
        continue;
      }
      if (c == ')') {
        if (--depth == 0) {
          ++pos;
          break;
        }
      } else if (c == '(') {
        ++depth;
        if (pos + 1 >= input_.size()) return error(start, index_, "unclosed group");
        // A plain "(" would add a capture and shift the later ones, which are paired with part
        // names by position.
        if (input_[pos + 1] != '?') return error(start, index_, "capturing group in regexp");
      }
      ++pos;
    }
    // Comes before the length: for a lone "(", pos equals start and the subtraction below would
    // wrap around.
    if (depth != 0) return error(start, index_, "unbalanced regular expression");
    // pos is one past the closing ")". For "(\d+)", start is 1 and pos is 5, so the length is 3.
    const std::size_t len = pos - start - 1;
    if (len == 0) return error(start, index_, "empty regular expression");
    add(TokenType::Regexp, pos, start, len);
    return Ok{};
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::size_t index_ = 0;
  std::vector<Token> tokens_;
};

}  // namespace

Expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace orvel::urlpattern
