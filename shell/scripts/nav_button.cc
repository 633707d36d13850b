/*
 * Fills the embedded button script with the values of one native mouse event and returns the
 * finished JavaScript. Each value is turned into literal script text first, so the template needs
 * no further conversion.
 */
#include "shell/scripts/nav_button.h"

#include <algorithm>
#include <cmath>

#include "shell/scripts/embedded_js.h"
#include "shell/scripts/template.h"

namespace orvel::scripts {
namespace {

// Whole points; negative positions count as 0.
std::string whole(double v) {
  // 12.7 gives "12" and -0.5 gives "0". NaN also gives "0", because std::max keeps its first
  // argument when the comparison is false.
  return std::to_string(static_cast<long long>(std::max(0.0, std::floor(v))));
}

std::string flag(bool on) { return on ? "true" : "false"; }

}  // namespace

std::string nav_button_script(const platform::NavButtonEvent& e) {
  // Any button other than 3 is handled as forward, so callers should pass only 3 or 4.
  const bool back = e.button == 3;
  const Placeholder values[] = {
      raw("x", whole(e.x)),
      raw("y", whole(e.y)),
      raw("type", e.pressed ? "\"mousedown\"" : "\"mouseup\""),
      raw("button", back ? "3" : "4"),
      raw("buttons", std::to_string(e.buttons)),
      raw("detail", std::to_string(e.click_count)),
      raw("ctrl", flag(e.ctrl)),
      raw("meta", flag(e.meta)),
      raw("shift", flag(e.shift)),
      raw("alt", flag(e.alt)),
      raw("after_release", e.pressed ? ""
                           : back    ? "history.back();"
                                     : "history.forward();"),
  };
  // Every placeholder of the embedded template is given above, so rendering cannot fail.
  auto script = render(js::nav_button, values);
  // An empty script stands for a failed rendering.
  return script ? std::move(*script) : std::string();
}

}  // namespace orvel::scripts
