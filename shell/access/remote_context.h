// Remote rule contexts compiled from URL patterns (the URL Pattern standard's constructor-string
// syntax).
#pragma once

#include <string>
#include <string_view>

#include "shell/access/command_table.h"
#include "shell/support/base/expected.h"

namespace orvel {

// A remote context whose pattern is compiled once; the error is the pattern compiler's text.
Expected<RuleContext, std::string> remote_rule_context(std::string_view pattern);

}  // namespace orvel
