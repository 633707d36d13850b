// The URL scope of `fetch`: allowed and denied URL patterns (constructor strings of the URL
// Pattern standard). Components that a pattern leaves out match anything; an empty port, search
// or hash and a pathname that is "" or "/" are widened to "*". Deny first: any denied match
// refuses a URL, else the first allowed match admits it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/scope_kind.h"
#include "shell/support/base/expected.h"
#include "shell/support/urlpattern/urlpattern.h"

namespace orvel::http_plugin {

struct UrlScopeEntry {
  std::string text;                   // the pattern as written
  std::optional<UrlPattern> pattern;  // none: the pattern could not be built; matches nothing
};

// A scope entry: a pattern string, or an object whose member "url" is one.
Expected<UrlScopeEntry, std::string> read_url_scope_entry(const nlohmann::json& entry);

// The pattern of one entry, widened as above; an error for a pattern that cannot be built.
Expected<UrlPattern, std::string> compile_scope_pattern(std::string_view text);

// The kind under which the authority caches the HTTP plugin's decoded scopes.
const ScopeKind<UrlScopeEntry>& url_scope_kind();

struct UrlScope {
  std::vector<SharedScope<UrlScopeEntry>> parts;  // global scope first, then command scopes

  // `url`: a serialised absolute URL. Any thread.
  bool allows(std::string_view url) const;
};

}  // namespace orvel::http_plugin
