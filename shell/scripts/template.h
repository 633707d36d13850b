// Fills the placeholders of a page-script template. Two kinds:
//   __TEMPLATE_name__  a value: JSON text written as JSON.parse('...'), with a backslash put
//                      before every ' and every \ of the text;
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

// "JSON.parse('" + json_text escaped + "')"; with `freeze`, the reviver
// ",(_,v)=>Object.freeze(v)" goes before the closing parenthesis.
std::string json_parse_expression(std::string_view json_text, bool freeze = false);

// Replaces every placeholder of `tmpl`. Fails, naming it, on a placeholder that `values` does
// not hold in the right kind, or on a malformed one.
Expected<std::string> render(std::string_view tmpl, std::span<const Placeholder> values);

}  // namespace orvel::scripts
