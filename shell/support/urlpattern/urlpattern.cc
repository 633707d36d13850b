/*
 * Builds a pattern of eight compiled components and matches URLs or component dictionaries against
 * them. Creation merges the given fields with the base URL in process_init(), gives absent
 * components "*" and compiles them in order; matching turns the input into eight strings and
 * compares slot by slot. The slots run protocol, username, password, hostname, port, pathname,
 * search, hash, and c_, the value arrays and the result pointers must keep that order. A failed
 * creation returns a reason, while an input that cannot be parsed is simply no match.
 */
#include "shell/support/urlpattern/urlpattern.h"

#include "shell/support/url/url.h"
#include "shell/support/urlpattern/canonicalize.h"
#include "shell/support/urlpattern/component.h"
#include "shell/support/urlpattern/unicode_sets.h"

namespace orvel {
namespace urlpattern {
namespace {

constexpr std::string_view kSpecialSchemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

// Text from the base URL is literal, so pattern characters in it, such as "*", are escaped before
// it joins a pattern.
std::string escape_if_pattern(std::string_view value, InitType type) {
  return type == InitType::Pattern ? escape_pattern_string(value) : std::string(value);
}

// A pattern may hide the leading slash behind an escape or a group: "\/a" and "{/a}" count as
// absolute there, but not in a URL input.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Applies `canon` unless the value is a pattern.
Expected<std::string, std::string> for_init(std::string value, InitType type,
                                            Canon (*canon)(std::string_view)) {
  // A pattern is canonicalised later, through the encoding callback of compile_component(), which
  // gets pieces of fixed text; doing it here would treat pattern syntax as literal text.
  if (type == InitType::Pattern) return value;
  return canon(value);
}

bool hostname_is_ipv6(std::string_view s) {
  if (s.size() < 2) return false;
  return s[0] == '[' || ((s[0] == '{' || s[0] == '\\') && s[1] == '[');
}

}  // namespace

Expected<UrlPattern::Component, std::string> compile_component(std::string_view input,
                                                               const EncodingCallback& encode,
                                                               const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return unexpected(std::move(parts.error()));
  // The regex is generated from a copy whose regexp groups are in PCRE2 form;
  // the pattern string keeps them as written.
  std::vector<Part> pcre_parts = *parts;
  for (Part& p : pcre_parts) {
    if (p.type != PartType::Regexp) continue;
    auto translated = translate_unicode_sets(p.value);
    if (!translated) return unexpected("invalid regular expression: " + translated.error());
    p.value = std::move(*translated);
  }
  GeneratedRegex gen = generate_regex(pcre_parts, options);
  auto regex = Regex::compile(gen.source, {.ignore_case = options.ignore_case, .javascript = true});
  if (!regex) return unexpected("invalid regular expression: " + regex.error().message);
  UrlPattern::Component c;
  c.pattern = generate_pattern_string(*parts, options);
  c.regex = std::move(*regex);
  c.names = std::move(gen.names);
  // The shape lets component_matches() answer without running the expression. A wildcard with a
  // modifier, prefix or suffix does not qualify and is matched by its expression.
  if (parts->empty()) {
    c.shape = UrlPattern::Component::Shape::Empty;
  } else if (parts->size() == 1 && (*parts)[0].type == PartType::FullWildcard &&
             (*parts)[0].modifier == Modifier::None && (*parts)[0].prefix.empty() &&
             (*parts)[0].suffix.empty()) {
    c.shape = UrlPattern::Component::Shape::Anything;
  }
  // Fixed text has no capture group, so skipping it keeps empty_is_unset in step with the groups;
  // exec_values() reads it by group index.
  for (const Part& p : *parts) {
    if (p.type == PartType::FixedText) continue;
    c.has_regexp_groups |= p.type == PartType::Regexp;
    // In JavaScript an optional group that matches the empty string is left undefined, where PCRE2
    // records an empty capture. For such parts without prefix or suffix, exec_values() undoes the
    // difference.
    c.empty_is_unset.push_back(p.modifier == Modifier::Optional && p.prefix.empty() &&
                               p.suffix.empty());
  }
  return c;
}

// Tries the compiled expression on the special schemes instead of comparing text, so a protocol
// such as "http*" or "*" counts because it can match one of them.
bool matches_special_scheme(const UrlPattern::Component& protocol) {
  for (const std::string_view scheme : kSpecialSchemes) {
    if (protocol.regex.matches(scheme)) return true;
  }
  return false;
}

// Serves patterns and match inputs alike. Values from the base are set first, and the members
// given in init then replace them. In Url mode the eight component fields of the result have a
// value; in Pattern mode what stays unset is left for build() to fill.
Expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit r;
  if (type == InitType::Url) {
    r.protocol = r.username = r.password = r.hostname = r.port = r.pathname = r.search = r.hash =
        "";
  }
  std::optional<Url> base;
  if (init.base_url) {
    auto parsed = Url::parse(*init.base_url);
    if (!parsed) return unexpected("invalid base URL \"" + *init.base_url + "\"");
    base = std::move(*parsed);
    // A component is inherited when neither it nor a more significant one is given. Giving just a
    // hostname thus takes the protocol from the base, but not its port, path, query or fragment.
    const bool p = init.protocol.has_value(), h = init.hostname.has_value(),
               po = init.port.has_value(), u = init.username.has_value(),
               pa = init.pathname.has_value(), s = init.search.has_value();
    if (!p) r.protocol = escape_if_pattern(base->scheme(), type);
    // Credentials of the base do not restrict a pattern: left unset here, they become "*" in
    // build().
    if (type != InitType::Pattern && !p && !h && !po && !u) {
      r.username = escape_if_pattern(base->username(), type);
    }
    if (type != InitType::Pattern && !p && !h && !po && !u && !init.password) {
      r.password = escape_if_pattern(base->password(), type);
    }
    if (!p && !h) r.hostname = escape_if_pattern(base->hostname(), type);
    if (!p && !h && !po) r.port = std::string(base->port());
    if (!p && !h && !po && !pa) r.pathname = escape_if_pattern(base->pathname(), type);
    if (!p && !h && !po && !pa && !s)
      r.search = escape_if_pattern(base->query().value_or(""), type);
    if (!p && !h && !po && !pa && !s && !init.hash) {
      r.hash = escape_if_pattern(base->fragment().value_or(""), type);
    }
  }
  if (init.protocol) {
    std::string v = *init.protocol;
    if (!v.empty() && v.back() == ':') v.pop_back();
    auto c = for_init(std::move(v), type, canonicalize_protocol);
    if (!c) return unexpected(std::move(c.error()));
    r.protocol = std::move(*c);
  }
  if (init.username) {
    auto c = for_init(*init.username, type, canonicalize_username);
    if (!c) return unexpected(std::move(c.error()));
    r.username = std::move(*c);
  }
  if (init.password) {
    auto c = for_init(*init.password, type, canonicalize_password);
    if (!c) return unexpected(std::move(c.error()));
    r.password = std::move(*c);
  }
  if (init.hostname) {
    auto c = for_init(*init.hostname, type, canonicalize_hostname);
    if (!c) return unexpected(std::move(c.error()));
    r.hostname = std::move(*c);
  }
  if (init.port) {
    if (type == InitType::Pattern) {
      r.port = *init.port;
    } else {
      // r.protocol must hold its final value here, which is why the port is handled after the
      // protocol.
      auto c = canonicalize_port(*init.port, r.protocol);
      if (!c) return unexpected(std::move(c.error()));
      r.port = std::move(*c);
    }
  }
  if (init.pathname) {
    std::string path = *init.pathname;
    // A relative path replaces what follows the last slash of the base path: with "/a/b" and "c",
    // slash is 2 and the result is "/a/c". An opaque base path has no directory to join, so the
    // value stays as given.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(path, type)) {
      const std::string base_path = escape_if_pattern(base->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) path = base_path.substr(0, slash + 1) + path;
    }
    if (type == InitType::Url) {
      const std::string& proto = *r.protocol;
      auto c = (proto.empty() || is_special_scheme(proto)) ? canonicalize_pathname(path)
                                                           : canonicalize_opaque_pathname(path);
      if (!c) return unexpected(std::move(c.error()));
      path = std::move(*c);
    }
    r.pathname = std::move(path);
  }
  if (init.search) {
    std::string v = *init.search;
    if (!v.empty() && v[0] == '?') v.erase(0, 1);
    auto c = for_init(std::move(v), type, canonicalize_search);
    if (!c) return unexpected(std::move(c.error()));
    r.search = std::move(*c);
  }
  if (init.hash) {
    std::string v = *init.hash;
    if (!v.empty() && v[0] == '#') v.erase(0, 1);
    auto c = for_init(std::move(v), type, canonicalize_hash);
    if (!c) return unexpected(std::move(c.error()));
    r.hash = std::move(*c);
  }
  return r;
}

}  // namespace urlpattern

using namespace urlpattern;

Expected<UrlPattern, std::string> UrlPattern::create(std::string_view pattern,
                                                     std::optional<std::string_view> base,
                                                     UrlPatternOptions options) {
  auto init = parse_constructor_string(pattern);
  if (!init) return unexpected(std::move(init.error()));
  if (!base && !init->protocol) {
    return unexpected(std::string("a relative pattern needs a base URL"));
  }
  if (base) init->base_url = std::string(*base);
  return build(*init, options);
}

Expected<UrlPattern, std::string> UrlPattern::create(const UrlPatternInit& init,
                                                     UrlPatternOptions options) {
  return build(init, options);
}

Expected<UrlPattern, std::string> UrlPattern::build(const UrlPatternInit& init,
                                                    UrlPatternOptions options) {
  auto processed = process_init(init, InitType::Pattern);
  if (!processed) return unexpected(std::move(processed.error()));
  UrlPatternInit& p = *processed;
  for (auto* f : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                  &p.search, &p.hash}) {
    // An absent component accepts anything. After this loop the eight fields can be dereferenced
    // without a check.
    if (!*f) *f = "*";
  }
  // A default port is written as empty because parsed URLs leave it out: protocol "https" with
  // port "443" becomes "", which then equals the value taken from a URL.
  if (is_special_scheme(*p.protocol)) {
    const auto default_port = default_port_for_scheme(*p.protocol);
    if (default_port && *p.port == std::to_string(*default_port)) p.port = "";
  }

  UrlPattern out;
  auto compile = [&](std::size_t slot, const std::string& input, const EncodingCallback& encode,
                     const PatternOptions& opts) -> Status<> {
    auto c = compile_component(input, encode, opts);
    if (!c) return unexpected(std::move(c.error()));
    out.c_[slot] = std::move(*c);
    return Ok{};
  };
  auto plain = [](Canon (*canon)(std::string_view)) {
    return EncodingCallback([canon](std::string_view v) { return canon(v); });
  };
  // Case folding applies to pathname, search and hash; the other five components are compiled with
  // ignore_case false.
  PatternOptions with_case = default_options();
  with_case.ignore_case = options.ignore_case;

  Status<> st = compile(0, *p.protocol, plain(canonicalize_protocol), default_options());
  if (st) st = compile(1, *p.username, plain(canonicalize_username), default_options());
  if (st) st = compile(2, *p.password, plain(canonicalize_password), default_options());
  if (st) {
    st = compile(3, *p.hostname,
                 plain(hostname_is_ipv6(*p.hostname) ? canonicalize_ipv6_hostname
                                                     : canonicalize_hostname_pattern_text),
                 hostname_options());
  }
  if (st) {
    // No protocol is passed, as the protocol may itself be a pattern here; the default port is
    // dealt with after compiling.
    const EncodingCallback port_canon([](std::string_view v) { return canonicalize_port(v); });
    st = compile(4, *p.port, port_canon, default_options());
    // A port that canonicalises to the scheme's default port matches no port at all.
    const auto default_port = default_port_for_scheme(*p.protocol);
    // The comparison near the top of build() saw the text as written; this one sees the canonical
    // form. `st` is tested first because slot 4 is filled only when compiling succeeded. The
    // second compile replaces that slot with one that accepts just the empty string.
    if (st && is_special_scheme(*p.protocol) && default_port &&
        out.c_[4].pattern == std::to_string(*default_port)) {
      st = compile(4, "", port_canon, default_options());
    }
  }
  if (st) {
    // Reads slot 0, so the protocol must be compiled before the pathname. If it can match a
    // special scheme, the path is parsed with "/" as delimiter and prefix; otherwise it is opaque
    // text with neither.
    if (matches_special_scheme(out.c_[0])) {
      PatternOptions path_opts = pathname_options();
      path_opts.ignore_case = options.ignore_case;
      st = compile(5, *p.pathname, plain(canonicalize_pathname), path_opts);
    } else {
      st = compile(5, *p.pathname, plain(canonicalize_opaque_pathname), with_case);
    }
  }
  if (st) st = compile(6, *p.search, plain(canonicalize_search), with_case);
  if (st) st = compile(7, *p.hash, plain(canonicalize_hash), with_case);
  if (!st) return unexpected(std::move(st.error()));
  return out;
}

bool UrlPattern::has_regexp_groups() const {
  for (const Component& c : c_) {
    if (c.has_regexp_groups) return true;
  }
  return false;
}

namespace {

// A base that does not parse means no match, even if `input` is absolute on its own. A missing
// query or fragment and an empty one both become "".
std::optional<std::array<std::string, 8>> url_values(std::string_view input,
                                                     std::optional<std::string_view> base) {
  std::optional<Url> base_url;
  if (base) {
    auto b = Url::parse(*base);
    if (!b) return std::nullopt;
    base_url = std::move(*b);
  }
  auto url = Url::parse(input, base_url ? &*base_url : nullptr);
  if (!url) return std::nullopt;
  return std::array<std::string, 8>{std::string(url->scheme()),
                                    std::string(url->username()),
                                    std::string(url->password()),
                                    std::string(url->hostname()),
                                    std::string(url->port()),
                                    std::string(url->pathname()),
                                    std::string(url->query().value_or("")),
                                    std::string(url->fragment().value_or(""))};
}

// process_init() runs in Url mode, so the eight dereferences are valid. Its error text is dropped,
// because matching reports just match or no match.
std::optional<std::array<std::string, 8>> init_values(const UrlPatternInit& input) {
  auto p = process_init(input, InitType::Url);
  if (!p) return std::nullopt;
  return std::array<std::string, 8>{*p->protocol, *p->username, *p->password, *p->hostname,
                                    *p->port,     *p->pathname, *p->search,   *p->hash};
}

}  // namespace

namespace {

// Serves test() through match_values(); exec_values() needs captures and runs the expression
// whatever the shape.
bool component_matches(const UrlPattern::Component& c, const std::string& value) {
  using Shape = UrlPattern::Component::Shape;
  switch (c.shape) {
    case Shape::Anything:
      // ".*" does not cross line terminators; canonical values hold none, but a
      // dictionary input may.
      return value.find_first_of("\r\n") == std::string::npos;
    case Shape::Empty:
      return value.empty();
    case Shape::Regex:
      break;
  }
  return c.regex.matches(value);
}

}  // namespace

bool UrlPattern::match_values(const Values& values) const {
  for (std::size_t k = 0; k < c_.size(); ++k) {
    if (!component_matches(c_[k], values[k])) return false;
  }
  return true;
}

std::optional<UrlPatternResult> UrlPattern::exec_values(const Values& values,
                                                        std::vector<UrlPatternInput> inputs) const {
  UrlPatternResult r;
  UrlPatternComponentResult* slots[] = {&r.protocol, &r.username, &r.password, &r.hostname,
                                        &r.port,     &r.pathname, &r.search,   &r.hash};
  for (std::size_t k = 0; k < c_.size(); ++k) {
    auto captures = c_[k].regex.captures(values[k]);
    if (!captures) return std::nullopt;
    slots[k]->input = values[k];
    const auto& names = c_[k].names;
    // The captures start with the first group, not the whole match, so entry g carries names[g].
    for (std::size_t g = 0; g < names.size() && g < captures->size(); ++g) {
      std::optional<std::string>& value = (*captures)[g];
      // An optional part that matched nothing is reported as absent. For a part without the flag,
      // an empty capture stays "".
      if (value && value->empty() && c_[k].empty_is_unset[g]) value.reset();
      slots[k]->groups.emplace_back(names[g], std::move(value));
    }
  }
  r.inputs = std::move(inputs);
  return r;
}

bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base) const {
  auto values = url_values(url, base);
  return values && match_values(*values);
}

bool UrlPattern::test(const UrlPatternInit& input) const {
  auto values = init_values(input);
  return values && match_values(*values);
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view url,
                                                 std::optional<std::string_view> base) const {
  auto values = url_values(url, base);
  if (!values) return std::nullopt;
  // The result repeats the inputs as the caller gave them, with the base as a second entry when
  // there is one.
  std::vector<UrlPatternInput> inputs{std::string(url)};
  if (base) inputs.emplace_back(std::string(*base));
  return exec_values(*values, std::move(inputs));
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  auto values = init_values(input);
  if (!values) return std::nullopt;
  return exec_values(*values, {input});
}

}  // namespace orvel
