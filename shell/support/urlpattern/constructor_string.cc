// The constructor-string parser: a state machine over the lenient token list that
// cuts "protocol://user:pass@host:port/path?search#hash" into component patterns.
#include <cstdint>
#include <vector>

#include "shell/support/urlpattern/canonicalize.h"
#include "shell/support/urlpattern/component.h"
#include "shell/support/urlpattern/tokenizer.h"

namespace orvel::urlpattern {
namespace {

enum class State : std::uint8_t {
  Init,
  Protocol,
  Authority,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
  Done,
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  Expected<UrlPatternInit, std::string> run() {
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::End) {
        if (state_ == State::Init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::Hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else {
            change_state(State::Pathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::Authority) {
          rewind_and_set(State::Hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::Done, 0);
        break;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::Close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      if (tokens_[index_].type == TokenType::Open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      switch (state_) {
        case State::Init:
          if (is_char(index_, ":")) rewind_and_set(State::Protocol);
          break;
        case State::Protocol:
          if (is_char(index_, ":")) {
            auto special = protocol_matches_special_scheme();
            if (!special) return unexpected(std::move(special.error()));
            special_scheme_ = *special;
            State next = State::Pathname;
            std::size_t skip = 1;
            if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) {
              next = State::Authority;
              skip = 3;
            } else if (special_scheme_) {
              next = State::Authority;
            }
            change_state(next, skip);
          }
          break;
        case State::Authority:
          if (is_char(index_, "@")) {
            rewind_and_set(State::Username);
          } else if (is_char(index_, "/") || is_search_prefix() || is_char(index_, "#")) {
            rewind_and_set(State::Hostname);
          }
          break;
        case State::Username:
          if (is_char(index_, ":")) {
            change_state(State::Password, 1);
          } else if (is_char(index_, "@")) {
            change_state(State::Hostname, 1);
          }
          break;
        case State::Password:
          if (is_char(index_, "@")) change_state(State::Hostname, 1);
          break;
        case State::Hostname:
          if (is_char(index_, "[")) {
            ++bracket_depth_;
          } else if (is_char(index_, "]")) {
            if (bracket_depth_ > 0) --bracket_depth_;
          } else if (is_char(index_, ":") && bracket_depth_ == 0) {
            change_state(State::Port, 1);
          } else if (is_char(index_, "/")) {
            change_state(State::Pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else if (is_char(index_, "#")) {
            change_state(State::Hash, 1);
          }
          break;
        case State::Port:
          if (is_char(index_, "/")) {
            change_state(State::Pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else if (is_char(index_, "#")) {
            change_state(State::Hash, 1);
          }
          break;
        case State::Pathname:
          if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else if (is_char(index_, "#")) {
            change_state(State::Hash, 1);
          }
          break;
        case State::Search:
          if (is_char(index_, "#")) change_state(State::Hash, 1);
          break;
        case State::Hash:
        case State::Done:
          break;
      }
      index_ += increment_;
    }
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }

  // A plain character token (not a pattern syntax token) with this value.
  bool is_char(std::size_t i, std::string_view value) const {
    const Token& t = safe_token(i);
    if (t.value != value) return false;
    return t.type == TokenType::Char || t.type == TokenType::EscapedChar ||
           t.type == TokenType::InvalidChar;
  }

  bool is_search_prefix() const {
    if (is_char(index_, "?")) return true;
    if (safe_token(index_).value != "?") return false;
    if (index_ == 0) return true;
    const TokenType prev = safe_token(index_ - 1).type;
    return prev != TokenType::Name && prev != TokenType::Regexp && prev != TokenType::Close &&
           prev != TokenType::Asterisk;
  }
  bool is_hash_prefix() const { return is_char(index_, "#"); }

  std::string component_string() const {
    const std::size_t end = safe_token(index_).index;
    const std::size_t start = safe_token(component_start_).index;
    return std::string(input_.substr(start, end > start ? end - start : 0));
  }

  Expected<bool, std::string> protocol_matches_special_scheme() const {
    auto component =
        compile_component(component_string(), canonicalize_protocol_cb, default_options());
    if (!component) return unexpected(std::move(component.error()));
    return matches_special_scheme(*component);
  }

  static Canon canonicalize_protocol_cb(std::string_view v) { return canonicalize_protocol(v); }

  std::optional<std::string>* field(State s) {
    switch (s) {
      case State::Protocol:
        return &result_.protocol;
      case State::Username:
        return &result_.username;
      case State::Password:
        return &result_.password;
      case State::Hostname:
        return &result_.hostname;
      case State::Port:
        return &result_.port;
      case State::Pathname:
        return &result_.pathname;
      case State::Search:
        return &result_.search;
      case State::Hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  void change_state(State next, std::size_t skip) {
    if (auto* f = field(state_)) *f = component_string();
    if (state_ != State::Init && next != State::Done) {
      const bool before_host = state_ == State::Protocol || state_ == State::Authority ||
                               state_ == State::Username || state_ == State::Password;
      const bool up_to_port = before_host || state_ == State::Hostname || state_ == State::Port;
      if (before_host &&
          (next == State::Port || next == State::Pathname || next == State::Search ||
           next == State::Hash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (up_to_port && (next == State::Search || next == State::Hash) && !result_.pathname) {
        result_.pathname = special_scheme_ ? "/" : "";
      }
      if ((up_to_port || state_ == State::Pathname) && next == State::Hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set(State s) {
    rewind();
    state_ = s;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t group_depth_ = 0;
  std::size_t bracket_depth_ = 0;
  bool special_scheme_ = false;
  State state_ = State::Init;
};

}  // namespace

Expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input) {
  auto tokens = tokenize(input, TokenizePolicy::Lenient);
  if (!tokens) return unexpected(std::move(tokens.error()));
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace orvel::urlpattern
