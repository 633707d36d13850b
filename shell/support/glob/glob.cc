/*
 * Compiles a glob into a small step program and matches a text by following all its possible
 * positions at once. compile() walks the pattern from left to right, pushing steps and noting what
 * allows a short cut: a wholly literal pattern, a literal prefix, a tail that takes any rest.
 * matches() settles literal patterns by comparison; run() checks the prefix and tail, then moves a
 * set of live steps through the text one code point at a time.
 */
#include "shell/support/glob/glob.h"

#include <array>
#include <bit>

#include "shell/support/base/utf8.h"

namespace orvel {
namespace {

constexpr std::uint32_t kInvalidBase = 0x110000;  // invalid byte b decodes to kInvalidBase + b

// Decodes one code point at s[i] and advances i; an invalid byte stands for itself.
std::uint32_t decode(std::string_view s, std::size_t& i) {
  // The byte is read first because decode_utf8 moves i, by one byte on failure. Byte 0xFF thus
  // becomes 0x1100FF, which no real code point can equal.
  const auto b0 = static_cast<unsigned char>(s[i]);
  return decode_utf8(s, i).value_or(kInvalidBase + b0);
}

constexpr std::uint32_t ascii_lower(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
// Sets need the other case rather than the lower one, since a range may be written in either: "q"
// meets "[A-Z]" as "Q".
constexpr std::uint32_t ascii_other_case(std::uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
  return c;
}

constexpr char kRecursiveMsg[] = "recursive wildcards must form a single path component";

}  // namespace

std::string GlobError::to_string() const {
  return "Pattern syntax error near position " + std::to_string(pos) + ": " + msg;
}

Expected<Glob, GlobError> Glob::compile(std::string_view pattern) {
  Glob g;
  g.pattern_ = std::string(pattern);
  std::string literal;
  bool only_literal = true;
  // The leading run of plain characters, compared bytewise before the program
  // runs; only when it is valid UTF-8, so that code point boundaries agree.
  bool prefix_open = true, prefix_valid = true;
  // The first step that is not a Char closes the prefix, before it is pushed itself: "ab*c"
  // records prefix "ab" and 2 steps. A purely literal pattern never closes it and relies on
  // pattern_literal_ instead.
  auto push = [&](Op op, std::uint32_t arg = 0) {
    if (op != Op::Char && prefix_open) {
      prefix_open = false;
      if (prefix_valid) {
        g.prefix_steps_ = static_cast<std::uint32_t>(g.steps_.size());
        g.prefix_ = literal;
      }
    }
    g.steps_.push_back({op, arg});
  };
  auto push_char = [&](std::uint32_t cp, std::string_view bytes) {
    // Pattern byte C3 followed by "*" must not match the text C3 A9, which decodes to one code
    // point; a bytewise prefix would accept it.
    if (cp >= kInvalidBase && prefix_open) prefix_valid = false;
    push(Op::Char, cp);
    literal.append(bytes);
  };

  std::size_t i = 0;
  const std::size_t n = pattern.size();
  while (i < n) {
    if (g.steps_.size() > kMaxSteps) return unexpected(GlobError{i, "pattern is too long"});
    const char c = pattern[i];
    if (c == '*') {
      if (i + 1 < n && pattern[i + 1] == '*') {
        if (i > 0 && pattern[i - 1] != '/') return unexpected(GlobError{i, kRecursiveMsg});
        if (i + 2 < n && pattern[i + 2] != '/') return unexpected(GlobError{i, kRecursiveMsg});
        only_literal = false;
        if (i + 2 == n) {
          push(Op::StarAll);  // "dir/**" or "**": everything below
          i += 2;
        } else {
          push(Op::Split, 3);  // "**/": nothing, or any run ending in "/"
          push(Op::StarAll);
          push(Op::Char, '/');
          i += 3;
        }
      } else {
        only_literal = false;
        push(Op::Star);
        ++i;
      }
    } else if (c == '?') {
      only_literal = false;
      push(Op::Any);
      ++i;
    } else if (c == '[') {
      const std::size_t open = i++;
      Set set{static_cast<std::uint32_t>(g.ranges_.size()), 0, false};
      if (i < n && pattern[i] == '!') {
        set.negated = true;
        ++i;
      }
      // Lets a "]" in first place be a member: "[]a]" holds "]" and "a", while "[]" runs off the
      // end as unclosed.
      bool first = true;
      for (;;) {
        if (i >= n) return unexpected(GlobError{open, "unclosed character class"});
        if (pattern[i] == ']' && !first) break;
        first = false;
        const std::size_t lo_pos = i;
        const std::uint32_t lo = decode(pattern, i);
        std::uint32_t hi = lo;
        // A "-" just before the closing "]" makes no range, so "[a-]" holds "a" and "-".
        if (i + 1 < n && pattern[i] == '-' && pattern[i + 1] != ']') {
          ++i;
          hi = decode(pattern, i);
          if (hi < lo) return unexpected(GlobError{lo_pos, "invalid range in character class"});
        }
        g.ranges_.push_back({lo, hi});
        ++set.count;
      }
      const std::size_t close = i++;
      const Range& r = g.ranges_[set.first];
      if (!set.negated && set.count == 1 && r.lo == r.hi && r.lo != '/' && r.lo != '.') {
        // A bracketed single character ("[*]") is a plain literal.
        std::size_t k = open + 1;
        push_char(r.lo, pattern.substr(k, close - k));
        g.ranges_.pop_back();
      } else {
        // "[/]" and "[.]" also stay sets: the separator and leading-dot options restrict sets but
        // not Char steps.
        only_literal = false;
        push(Op::Set, static_cast<std::uint32_t>(g.sets_.size()));
        g.sets_.push_back(set);
      }
    } else {
      const std::size_t start = i;
      const std::uint32_t cp = decode(pattern, i);
      push_char(cp, pattern.substr(start, i - start));
    }
  }
  // The loop checks before each turn, so the last turn's steps are checked here. At 8191 steps the
  // accept bit is number 8191, the last one in run()'s 128 words.
  if (g.steps_.size() > kMaxSteps) return unexpected(GlobError{n, "pattern is too long"});
  // After the leading literal, "**" or "**/*" take any rest: [StarAll] or
  // [Split(3), StarAll, Char('/'), Star] (the last "*" takes the final component).
  const std::size_t p0 = g.prefix_steps_;
  const auto& st = g.steps_;
  g.tail_matches_all_ =
      (st.size() == p0 + 1 && st[p0].op == Op::StarAll) ||
      (st.size() == p0 + 4 && st[p0].op == Op::Split && st[p0 + 1].op == Op::StarAll &&
       st[p0 + 2].op == Op::Char && st[p0 + 2].arg == '/' && st[p0 + 3].op == Op::Star);
  if (only_literal) {
    g.literal_ = true;
    g.pattern_literal_ = std::move(literal);
  }
  return g;
}

bool Glob::literal_matches(std::string_view text, bool fold) const {
  const std::string& lit = pattern_literal_;
  if (text.size() != lit.size()) return false;
  if (!fold) return text == lit;
  for (std::size_t k = 0; k < lit.size(); ++k) {
    if (ascii_lower(static_cast<unsigned char>(text[k])) !=
        ascii_lower(static_cast<unsigned char>(lit[k])))
      return false;
  }
  return true;
}

// Negation is applied once, after both cases were tried, so a folded "[!a]" refuses "A" as well as
// "a".
bool Glob::set_contains(const Set& set, std::uint32_t c, bool fold) const {
  const std::uint32_t alt = fold ? ascii_other_case(c) : c;
  bool in = false;
  for (std::uint32_t k = 0; k < set.count && !in; ++k) {
    const Range& r = ranges_[set.first + k];
    in = (c >= r.lo && c <= r.hi) || (alt >= r.lo && alt <= r.hi);
  }
  return in != set.negated;
}

bool Glob::matches(std::string_view text, const GlobOptions& opts) const {
  // The separator and dot options are left out here because they restrict wildcards only.
  if (literal_) return literal_matches(text, !opts.case_sensitive);
  // Programs of up to 63 steps (nearly all) keep their state in one word.
  return steps_.size() < 64 ? run<1>(text, opts) : run<0>(text, opts);
}

template <std::size_t kFixedWords>
bool Glob::run(std::string_view text, const GlobOptions& opts) const {
  const bool fold = !opts.case_sensitive;

  // Breadth-first simulation of the step program: one bit per step, the
  // bit after the last step means "accepted". Forward jumps only, so the
  // closure is a single ascending sweep.
  constexpr std::size_t kWords = kFixedWords != 0 ? kFixedWords : (kMaxSteps + 1 + 63) / 64;
  // Neither buffer is initialised here. The clearing loops below touch just the words in use, so a
  // short program does not pay for the largest size.
  std::array<std::uint64_t, kWords> buf_a, buf_b;
  std::uint64_t* cur = buf_a.data();
  std::uint64_t* next = buf_b.data();
  const std::size_t n = steps_.size();
  const std::size_t words = kFixedWords != 0 ? kFixedWords : (n + 1 + 63) / 64;

  auto closure = [&](std::uint64_t* set) {
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t bits = set[w];
      while (bits != 0) {
        const std::size_t s = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        if (s >= n) break;
        const Step& st = steps_[s];
        auto add = [&](std::size_t t) {
          const std::uint64_t bit = std::uint64_t{1} << (t % 64);
          set[t / 64] |= bit;
          // A target in the word being swept must also join the local copy, or its own jumps would
          // be missed. Later words are read from the set when reached.
          if (t / 64 == w) bits |= bit;
        };
        if (st.op == Op::Star || st.op == Op::StarAll) {
          add(s + 1);
        } else if (st.op == Op::Split) {
          add(s + 1);
          add(s + st.arg);
        }
      }
    }
  };

  std::size_t i = 0;
  // Steps count code points while prefix_ counts bytes: "é*" resumes at step 1 and byte 2.
  const std::size_t start = prefix_steps_;
  if (text.size() < prefix_.size()) return false;
  for (; i < prefix_.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix_[i]);
    if (a != b && !(fold && ascii_lower(a) == ascii_lower(b))) return false;
  }
  if (tail_matches_all_) {
    // "dir/**" or "dir/**/*": everything below, save hidden components under the dot rule.
    if (!opts.require_literal_leading_dot) return true;
    for (std::size_t k = i; k < text.size(); ++k) {
      if (text[k] == '.' && (k == 0 || text[k - 1] == '/')) return false;
    }
    return true;
  }

  for (std::size_t w = 0; w < words; ++w) cur[w] = 0;
  cur[start / 64] = std::uint64_t{1} << (start % 64);
  closure(cur);

  // For "a*b" on "aXb" the prefix leaves steps 1 and 2 live. "X" keeps the star at 1, and closure
  // adds 2 again; "b" then moves step 2 to 3, the accept bit.
  while (i < text.size()) {
    // Must come before decode(), which moves i past the character.
    const bool leading_dot = text[i] == '.' && (i == 0 || text[i - 1] == '/');
    const std::uint32_t c = decode(text, i);
    const bool sep = c == '/';
    const bool dot_blocked = leading_dot && opts.require_literal_leading_dot;
    const bool wild_ok = !dot_blocked && !(sep && opts.require_literal_separator);
    bool any = false;
    for (std::size_t w = 0; w < words; ++w) next[w] = 0;
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t bits = cur[w];
      while (bits != 0) {
        const std::size_t s = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        if (s >= n) break;
        const Step& st = steps_[s];
        std::size_t to = s + 1;
        bool ok = false;
        switch (st.op) {
          case Op::Char:
            ok = fold ? ascii_lower(c) == ascii_lower(st.arg) : c == st.arg;
            break;
          case Op::Any:
            ok = wild_ok;
            break;
          case Op::Set:
            ok = wild_ok && set_contains(sets_[st.arg], c, fold);
            break;
          case Op::Star:
            ok = opts.require_literal_separator ? wild_ok : !dot_blocked;
            to = s;
            break;
          // Unlike Star, this may take a "/" even under require_literal_separator.
          case Op::StarAll:
            ok = !dot_blocked;
            to = s;
            break;
          case Op::Split:
            break;
        }
        if (ok) {
          next[to / 64] |= std::uint64_t{1} << (to % 64);
          any = true;
        }
      }
    }
    if (!any) return false;
    closure(next);
    std::swap(cur, next);
  }
  // An accept bit set earlier is dropped when another character is read, so only a match ending
  // with the text counts.
  return (cur[n / 64] >> (n % 64)) & 1;
}

// "a*[1]" becomes "a[*][[]1[]]". A "!" needs no brackets, being special only after an open "[".
std::string Glob::escape(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path) {
    if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orvel
