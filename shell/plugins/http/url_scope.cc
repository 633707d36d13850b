/*
 * Turns JSON scope entries into compiled URL patterns and answers whether a URL passes them.
 * url_scope_kind hands read_url_scope_entry over as the decoder, which builds its pattern through
 * compile_scope_pattern, so UrlScope::allows only has to test finished patterns.
 */
#include "shell/plugins/http/url_scope.h"

#include "shell/support/urlpattern/component.h"

namespace orvel::http_plugin {

Expected<UrlPattern, std::string> compile_scope_pattern(std::string_view text) {
  auto init = urlpattern::parse_constructor_string(text);
  if (!init) return unexpected(std::move(init).error());
  if (!init->protocol) return unexpected(std::string("a relative pattern needs a base URL"));
  // Left out, or given empty: any value.
  if (init->port && init->port->empty()) init->port.reset();
  if (init->search && init->search->empty()) init->search.reset();
  if (init->hash && init->hash->empty()) init->hash.reset();
  if (init->pathname && (init->pathname->empty() || *init->pathname == "/")) {
    init->pathname.reset();
  }
  return UrlPattern::create(*init);
}

Expected<UrlScopeEntry, std::string> read_url_scope_entry(const nlohmann::json& entry) {
  const nlohmann::json* text = &entry;
  if (entry.is_object()) {
    auto it = entry.find("url");
    text = it == entry.end() ? nullptr : &*it;
  }
  if (text == nullptr || !text->is_string()) {
    return unexpected(
        std::string("a URL scope entry must be a pattern string or an object "
                    "with a string member `url`"));
  }
  UrlScopeEntry out;
  out.text = text->get<std::string>();
  auto pattern = compile_scope_pattern(out.text);
  if (pattern) out.pattern = std::move(*pattern);
  return out;
}

const ScopeKind<UrlScopeEntry>& url_scope_kind() {
  // Never destroyed: a task may still check a scope while the process ends.
  static const auto* kind = new ScopeKind<UrlScopeEntry>(&read_url_scope_entry);
  return *kind;
}

// Denials of all parts are tested before any allowance, so a denial in a later part beats an
// allowance in an earlier one. With no parts the answer is false.
bool UrlScope::allows(std::string_view url) const {
  auto test = [&](const UrlScopeEntry& e) { return e.pattern && e.pattern->test(url); };
  for (const auto& part : parts) {
    for (const auto& e : part->deny) {
      if (test(e)) return false;
    }
  }
  for (const auto& part : parts) {
    for (const auto& e : part->allow) {
      if (test(e)) return true;
    }
  }
  return false;
}

}  // namespace orvel::http_plugin
