/*
 * Parses and prints semantic versions. SemVer::parse peels the text from the right: the build
 * after the first '+', then the pre-release after the first '-', and what is left has to be three
 * dot-separated numbers. valid_idents checks the two optional parts and number reads the numeric
 * ones; the first failure ends the parse with its error text. to_string joins the parts again in
 * the same order.
 */
#include "shell/support/semver/semver.h"

namespace orvel {
namespace {

bool is_ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A dot-separated list of non-empty identifiers; numeric ones without leading zeros when
// `numeric_rule` is set (pre-release).
bool valid_idents(std::string_view s, bool numeric_rule) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    // Catches a leading, doubled or trailing dot: for "a." the second round starts at the end of
    // the text and gets an empty identifier.
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      if (!is_ident_char(c)) return false;
      all_digits = all_digits && c >= '0' && c <= '9';
    }
    // "1.0.0-01" fails here, while "1.0.0-0" and "1.0.0-0a" pass.
    if (numeric_rule && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

Expected<std::uint64_t> number(std::string_view s, const char* what) {
  if (s.empty()) return unexpected(std::string("empty string, expected a semver version"));
  if (s.size() > 1 && s[0] == '0')
    return unexpected(std::string("invalid leading zero in ") + what + " version number");
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return unexpected(std::string("unexpected character in ") + what + " version number");
    // Tested before the multiplication, so n * 10 plus a digit of at most 9 cannot wrap.
    if (n > (UINT64_MAX - 9) / 10)
      return unexpected(std::string("value of ") + what + " version number exceeds u64::MAX");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

Expected<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  // The build is cut off before the search for '-', as it may hold hyphens itself: "1.0.0+a-b" has
  // the build "a-b" and no pre-release.
  if (auto plus = rest.find('+'); plus != rest.npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_idents(v.build, false)) return unexpected(std::string("invalid build metadata"));
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != rest.npos) {
    v.pre = std::string(rest.substr(dash + 1));
    if (!valid_idents(v.pre, true)) return unexpected(std::string("invalid pre-release"));
    rest = rest.substr(0, dash);
  }
  std::size_t d1 = rest.find('.');
  std::size_t d2 = d1 == rest.npos ? rest.npos : rest.find('.', d1 + 1);
  if (d1 == rest.npos || d2 == rest.npos || rest.find('.', d2 + 1) != rest.npos)
    return unexpected(std::string("unexpected end of input while parsing version"));
  auto major = number(rest.substr(0, d1), "major");
  if (!major) return unexpected(major.error());
  auto minor = number(rest.substr(d1 + 1, d2 - d1 - 1), "minor");
  if (!minor) return unexpected(minor.error());
  auto patch = number(rest.substr(d2 + 1), "patch");
  if (!patch) return unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

}  // namespace orvel
