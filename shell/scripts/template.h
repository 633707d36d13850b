// Fills the placeholders of a page-script template. Two kinds:
//   __TEMPLATE_name__  a value: JSON text written in its JSON.parse('...') form
//                      (shell/support/json_parse_form);
//   __RAW_name__       a script fragment, written unchanged.
// Pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/core/command.h"
#include "shell/support/base/expected.h"

namespace orvel::scripts {

struct Placeholder {
  std::string name;
  std::string text;  // JSON text for a value, the fragment for a raw placeholder
  bool raw = false;
};

// A value placeholder holding `value`.
Placeholder value(std::string name, const Json& value);
// A raw placeholder holding `fragment`.
Placeholder raw(std::string name, std::string fragment);

// Replaces every placeholder of `tmpl`. Fails, naming it, on a placeholder that `values` does
// not hold in the right kind, or on a malformed one.
Expected<std::string> render(std::string_view tmpl, std::span<const Placeholder> values);

}  // namespace orvel::scripts
