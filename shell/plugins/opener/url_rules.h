// Which URLs opener `open_url` may open, and with which application: the allow and deny entries
// of the command's scope and of the opener's global scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/scope_kind.h"
#include "shell/support/glob/glob.h"

namespace orvel::opener {

// One entry: a glob over the whole URL ("*" crosses "/", letters compared as they are) and what
// it says of the application the URL is opened with.
struct UrlEntry {
  enum class App {
    Default,  // "app" absent: only without an application
    Any,      // true: with any application, or none
    Never,    // false: with none, not even the default
    Named,    // a name: only with that application, byte for byte
  };
  Glob url;
  App app = App::Default;
  std::string app_name;
};

// The entry's JSON form: {"url": glob, "app": absent | null | boolean | name}.
Expected<UrlEntry, std::string> read_url_entry(const nlohmann::json& entry);
const ScopeKind<UrlEntry>& url_scope_kind();

// The entry's "url" matches the whole URL and its "app" agrees with `with`.
bool entry_matches(const UrlEntry& entry, std::string_view url,
                   const std::optional<std::string>& with);

// No deny entry matches and an allow entry does.
bool url_allowed(const std::vector<const UrlEntry*>& allow,
                 const std::vector<const UrlEntry*>& deny, std::string_view url,
                 const std::optional<std::string>& with);

// "Not allowed to open url URL", with " with NAME" when an application was named.
std::string not_allowed_text(std::string_view url, const std::optional<std::string>& with);

}  // namespace orvel::opener
