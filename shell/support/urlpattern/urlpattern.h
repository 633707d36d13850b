// URL patterns as web browsers define them (the URL Pattern standard): a pattern
// per URL component ("https://*.example.com/:user/*"), built from a constructor
// string with an optional base URL or from a dictionary of components, matched
// against URL strings or dictionaries. Component patterns are compiled once, at
// construction, into regular expressions; a UrlPattern is immutable afterwards and
// may be matched from any thread.
//
// Regexp groups ("(\\d+)") run on PCRE2 with JavaScript-like options; the
// "v"-flag class forms (nested classes, "[A--B]", "[A&&B]") are rewritten into
// lookaheads. Refused at construction like any invalid regexp, because PCRE2
// cannot express them: class string literals ("\\q{ab}"), string properties
// ("\\p{RGI_Emoji}") and lookbehinds of unbounded length.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/base/regex.h"

namespace orvel {

// The dictionary form of a pattern or of an input: absent members are unset.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;  // applies to pathname, search and hash
};

struct UrlPatternComponentResult {
  std::string input;
  // Group name and the captured text; none for a group that took no part.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

class UrlPattern {
 public:
  // The constructor-string form ("https://example.com/:id"), relative to `base`
  // when given. The error text explains the TypeError a browser would throw.
  static Expected<UrlPattern, std::string> create(std::string_view pattern,
                                                  std::optional<std::string_view> base = {},
                                                  UrlPatternOptions options = {});
  static Expected<UrlPattern, std::string> create(const UrlPatternInit& init,
                                                  UrlPatternOptions options = {});

  // Matching never fails: an input that cannot be parsed is no match.
  bool test(std::string_view url, std::optional<std::string_view> base = {}) const;
  bool test(const UrlPatternInit& input) const;
  std::optional<UrlPatternResult> exec(std::string_view url,
                                       std::optional<std::string_view> base = {}) const;
  std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

  // The normalised pattern string of each component.
  const std::string& protocol() const { return c_[0].pattern; }
  const std::string& username() const { return c_[1].pattern; }
  const std::string& password() const { return c_[2].pattern; }
  const std::string& hostname() const { return c_[3].pattern; }
  const std::string& port() const { return c_[4].pattern; }
  const std::string& pathname() const { return c_[5].pattern; }
  const std::string& search() const { return c_[6].pattern; }
  const std::string& hash() const { return c_[7].pattern; }
  bool has_regexp_groups() const;

  // One compiled component (internal representation, exposed for the builder).
  struct Component {
    std::string pattern;
    Regex regex;
    std::vector<std::string> names;
    // Per group: an optional group without prefix or suffix; when it matched only
    // the empty string it counts as not taking part, as in JavaScript.
    std::vector<bool> empty_is_unset;
    bool has_regexp_groups = false;
    // Shortcuts for the two most common shapes, decided without the regex.
    enum class Shape : std::uint8_t { Regex, Anything, Empty } shape = Shape::Regex;
  };

 private:
  using Values = std::array<std::string, 8>;
  static Expected<UrlPattern, std::string> build(const UrlPatternInit& init,
                                                 UrlPatternOptions options);
  bool match_values(const Values& values) const;
  std::optional<UrlPatternResult> exec_values(const Values& values,
                                              std::vector<UrlPatternInput> inputs) const;

  std::array<Component, 8> c_;
};

}  // namespace orvel
