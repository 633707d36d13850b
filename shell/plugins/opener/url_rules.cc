/*
 * Decodes the opener's scope entries and decides from them whether a URL may be opened, with or
 * without a named application. read_url_entry turns JSON into a glob plus an application rule,
 * entry_matches tests one entry against a request, and url_allowed combines the results over the
 * two lists. The functions keep no state between calls apart from the one shared scope kind.
 */
#include "shell/plugins/opener/url_rules.h"

namespace orvel::opener {

Expected<UrlEntry, std::string> read_url_entry(const nlohmann::json& entry) {
  const auto url = entry.is_object() ? entry.find("url") : entry.end();
  // The order of these tests matters: `url` may be dereferenced only once it is known to point at
  // a member.
  if (!entry.is_object() || url == entry.end() || !url->is_string()) {
    return unexpected(std::string("an opener scope entry needs a \"url\" string: ") + entry.dump());
  }
  auto glob = Glob::compile(url->get<std::string>());
  if (!glob) return unexpected(glob.error().to_string());
  UrlEntry out{std::move(*glob)};
  // A null "app" is treated like an absent one and leaves App::Default in place.
  if (auto app = entry.find("app"); app != entry.end() && !app->is_null()) {
    if (app->is_boolean()) {
      out.app = app->get<bool>() ? UrlEntry::App::Any : UrlEntry::App::Never;
    } else if (app->is_string()) {
      out.app = UrlEntry::App::Named;
      out.app_name = app->get<std::string>();
    } else {
      return unexpected(std::string("an opener scope entry's \"app\" is a boolean or a name: ") +
                        entry.dump());
    }
  }
  return out;
}

const ScopeKind<UrlEntry>& url_scope_kind() {
  // Never destroyed: a task may still check a scope while the process ends.
  static const auto* kind = new ScopeKind<UrlEntry>(&read_url_entry);
  return *kind;
}

bool entry_matches(const UrlEntry& entry, std::string_view url,
                   const std::optional<std::string>& with) {
  bool agrees = false;
  switch (entry.app) {
    case UrlEntry::App::Default:
      agrees = !with.has_value();
      break;
    case UrlEntry::App::Any:
      agrees = true;
      break;
    case UrlEntry::App::Never:
      agrees = false;
      break;
    case UrlEntry::App::Named:
      // Tests for a value first, since an empty optional must not be dereferenced. An entry naming
      // "firefox" agrees with "firefox", but not with "Firefox" or with no application.
      agrees = with.has_value() && *with == entry.app_name;
      break;
  }
  return agrees && entry.url.matches(url);
}

bool url_allowed(const std::vector<const UrlEntry*>& allow,
                 const std::vector<const UrlEntry*>& deny, std::string_view url,
                 const std::optional<std::string>& with) {
  // Denials come first, so an entry in both lists refuses the URL. Two empty lists refuse
  // everything.
  for (const UrlEntry* e : deny) {
    if (entry_matches(*e, url, with)) return false;
  }
  for (const UrlEntry* e : allow) {
    if (entry_matches(*e, url, with)) return true;
  }
  return false;
}

std::string not_allowed_text(std::string_view url, const std::optional<std::string>& with) {
  std::string text = "Not allowed to open url ";
  text.append(url);
  if (with) text.append(" with ").append(*with);
  return text;
}

}  // namespace orvel::opener
