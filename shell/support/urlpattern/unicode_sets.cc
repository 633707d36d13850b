/*
 * Rewrites an expression in one pass, copying text outside character classes and handing an
 * unescaped "[" to klass(), which calls itself for nested classes. i_ is the shared read position:
 * escape() and klass() start on their opening character and leave it just after what they
 * consumed. A class with no nesting and no set operation is returned verbatim; others become a
 * group of lookaheads or alternatives that still consumes one code point. The first refusal is
 * passed up through the calls and ends the translation.
 */
#include "shell/support/urlpattern/unicode_sets.h"

#include <cctype>
#include <vector>

namespace orvel::urlpattern {
namespace {

// Characters that may not appear twice in a row in a class; "&&" and "--" are taken as operators
// before this list is consulted.
constexpr std::string_view kDoubled = "&!#$%*+,.:;<=>?@^`~-";
constexpr std::string_view kSyntax = "(){}/|";
// klass() recurses on the machine stack, so nesting has a bound: depths 0 to 32 pass and one more
// is refused.
constexpr std::size_t kMaxDepth = 32;

using Result = Expected<std::string, std::string>;

Result refuse(const char* why) { return unexpected(std::string(why)); }

class Translator {
 public:
  explicit Translator(std::string_view re) : re_(re) {}

  Result run() {
    std::string out;
    while (i_ < re_.size()) {
      // Escapes come first so that "\[" is copied and does not open a class.
      if (re_[i_] == '\\') {
        auto esc = escape();
        if (!esc) return esc;
        out += *esc;
      } else if (re_[i_] == '[') {
        auto cls = klass(0);
        if (!cls) return cls;
        out += *cls;
      } else {
        out += re_[i_++];
      }
    }
    return out;
  }

 private:
  // One escape at i_ ("\d", "\x41", "\u{1F600}", "\p{L}"), copied as written.
  Result escape() {
    const std::size_t start = i_++;
    if (i_ >= re_.size()) return refuse("trailing escape");
    const char c = re_[i_++];
    if (c == 'q') return refuse("class string literals are not supported");
    // The braced form is taken whole, or its braces would be refused as class syntax.
    if ((c == 'p' || c == 'P' || c == 'u') && i_ < re_.size() && re_[i_] == '{') {
      const std::size_t close = re_.find('}', i_);
      if (close == std::string_view::npos) return refuse("unclosed escape");
      i_ = close + 1;
    } else if (c == 'x') {
      // The digits belong to the escape: in "\x41-\x5A" the "-" has to follow directly for klass()
      // to see a range. An escape cut short by the end of the text stops there, and the digits are
      // not checked here.
      i_ = std::min(re_.size(), i_ + 2);
    } else if (c == 'u') {
      i_ = std::min(re_.size(), i_ + 4);
    } else if (c == 'c') {
      i_ = std::min(re_.size(), i_ + 1);
    }
    return std::string(re_.substr(start, i_ - start));
  }

  // An operand's text made into something that matches one code point.
  static std::string as_class(const std::string& simple) { return "[" + simple + "]"; }

  // The class starting at i_ ("["), as a PCRE2 expression for one code point.
  Result klass(std::size_t depth) {
    if (depth > kMaxDepth) return refuse("character classes nested too deeply");
    const std::size_t open = i_++;
    bool negated = false;
    if (i_ < re_.size() && re_[i_] == '^') {
      negated = true;
      ++i_;
    }
    enum class Op { Union, Difference, Intersection } op = Op::Union;
    std::string simple;                 // plain members, in class syntax
    std::vector<std::string> operands;  // one-code-point expressions
    bool nested = false;
    std::size_t members = 0;  // operands seen since the last operator
    for (;;) {
      if (i_ >= re_.size()) return refuse("unclosed character class");
      const char c = re_[i_];
      if (c == ']') {
        ++i_;
        break;
      }
      if ((c == '-' || c == '&') && i_ + 1 < re_.size() && re_[i_ + 1] == c) {
        const Op want = c == '-' ? Op::Difference : Op::Intersection;
        // An operator needs exactly one operand before it, and "--" and "&&" cannot mix at one
        // level. "[ab--b]" is refused with two members, while "[[ab]--b]" is accepted.
        if (members != 1 || (op != Op::Union && op != want)) {
          return refuse("malformed class set operation");
        }
        if (op == Op::Union) {
          // The single member so far is the first operand.
          if (!simple.empty()) operands.push_back(as_class(simple));
          simple.clear();
        }
        op = want;
        members = 0;
        i_ += 2;
        continue;
      }
      if (i_ + 1 < re_.size() && re_[i_ + 1] == c && kDoubled.find(c) != std::string_view::npos) {
        return refuse("doubled punctuator in a character class");
      }
      if (kSyntax.find(c) != std::string_view::npos) {
        return refuse("unescaped syntax character in a character class");
      }
      if (op != Op::Union && members == 1) return refuse("malformed class set operation");
      if (c == '[') {
        auto inner = klass(depth + 1);
        if (!inner) return inner;
        // The inner text matches one code point whether it is a class or a group, so it can serve
        // as an operand or an alternative.
        operands.push_back(*inner);
        nested = true;
        ++members;
        continue;
      }
      if (c == '-') return refuse("lone \"-\" in a character class");
      // A character or an escape, maybe the start of a range.
      std::string item;
      if (c == '\\') {
        auto esc = escape();
        if (!esc) return esc;
        item = *esc;
      } else {
        item = std::string(1, c);
        ++i_;
        // Multi-byte UTF-8 characters stay whole.
        while (i_ < re_.size() && (static_cast<unsigned char>(re_[i_]) & 0xC0) == 0x80) {
          item += re_[i_++];
        }
        // ASCII punctuation gains a backslash because it may end up first in a rebuilt class:
        // "[[a]^]" has to give "[\^]", as "[^]" would match anything.
        if (!std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
          item = "\\" + item;
        }
      }
      // "--" is left for the operator branch, and "-]" for the refusal of a lone "-".
      if (i_ + 1 < re_.size() && re_[i_] == '-' && re_[i_ + 1] != '-' && re_[i_ + 1] != ']') {
        ++i_;
        std::string hi;
        if (re_[i_] == '\\') {
          auto esc = escape();
          if (!esc) return esc;
          hi = *esc;
        } else if (re_[i_] == '[' || kSyntax.find(re_[i_]) != std::string_view::npos) {
          return refuse("invalid range in a character class");
        } else {
          hi = std::string(1, re_[i_]);
          const char h = re_[i_++];
          while (i_ < re_.size() && (static_cast<unsigned char>(re_[i_]) & 0xC0) == 0x80) {
            hi += re_[i_++];
          }
          if (!std::isalnum(static_cast<unsigned char>(h)) &&
              static_cast<unsigned char>(h) < 0x80) {
            hi = "\\" + hi;
          }
        }
        item += "-" + hi;
      }
      if (op == Op::Union) {
        simple += item;
      } else {
        operands.push_back(as_class(item));
      }
      ++members;
    }
    // Catches an operator without a right operand, as in "[a--]".
    if (op != Op::Union && members != 1) return refuse("malformed class set operation");

    std::string expr;
    if (op == Op::Union) {
      // The copy already includes a leading "^", so it returns before the negation below.
      if (!nested) return std::string(re_.substr(open, i_ - open));  // a plain class, as written
      // The members turn into alternatives: "[a[bc]]" gives "(?:[a]|[bc])".
      expr = "(?:";
      bool first = true;
      if (!simple.empty()) {
        expr += as_class(simple);
        first = false;
      }
      for (const std::string& o : operands) {
        if (!first) expr += "|";
        expr += o;
        first = false;
      }
      expr += ")";
    } else {
      expr = "(?:";
      // Lookaheads test the later operands at the current position before the first one consumes
      // the code point: "[\w--\d]" gives "(?:(?![\d])[\w])".
      for (std::size_t k = 1; k < operands.size(); ++k) {
        expr += (op == Op::Difference ? "(?!" : "(?=") + operands[k] + ")";
      }
      expr += operands[0] + ")";
    }
    // "[\s\S]" takes line breaks too, which "." would not: "[^a[bc]]" becomes
    // "(?:(?!(?:[a]|[bc]))[\s\S])".
    if (negated) expr = "(?:(?!" + expr + ")[\\s\\S])";
    return expr;
  }

  std::string_view re_;
  std::size_t i_ = 0;
};

}  // namespace

Expected<std::string, std::string> translate_unicode_sets(std::string_view regexp) {
  return Translator(regexp).run();
}

}  // namespace orvel::urlpattern
