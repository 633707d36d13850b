/*
 * Turns URL pattern text into a rule context, or passes the compile error back in its place.
 */
#include "shell/access/remote_context.h"

#include <memory>
#include <utility>

#include "shell/support/urlpattern/urlpattern.h"

namespace orvel {

Expected<RuleContext, std::string> remote_rule_context(std::string_view pattern) {
  auto compiled = UrlPattern::create(pattern);
  if (!compiled) return unexpected(std::move(compiled).error());
  // std::function needs a copyable callable, so copies of the context share one immutable compiled
  // pattern.
  auto shared = std::make_shared<const UrlPattern>(std::move(compiled).value());
  return RuleContext::remote_url(std::string(pattern),
                                 [shared](std::string_view url) { return shared->test(url); });
}

}  // namespace orvel
