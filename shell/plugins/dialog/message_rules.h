// The message dialogs' rules: which buttons `message`, `ask` and `confirm` show for their label
// arguments, what the chosen button answers, and the dialog's kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/platform.h"

namespace orvel::dialog {

// The buttons shown, in order (the first is the default), and whether they are the standard
// ones (OK, Cancel, Yes, No) or labels the page gave.
struct Buttons {
  std::vector<std::string> labels;
  bool custom = false;
};

// message: "OK", or the given label alone.
Buttons message_buttons(const std::optional<std::string>& ok_label);
// ask: "Yes", "No"; with any label given, the labels with "Yes" / "No" for a missing one.
Buttons ask_buttons(const std::optional<std::string>& yes_label,
                    const std::optional<std::string>& no_label);
// confirm: "OK", "Cancel"; with any label given, the labels with "Ok" / "Cancel" for a missing
// one.
Buttons confirm_buttons(const std::optional<std::string>& ok_label,
                        const std::optional<std::string>& cancel_label);

// The answer for the button at `chosen` (an index into labels): the standard first button (OK,
// Yes) is true and the others false; a custom button is true when its label equals the first
// button's.
bool chosen_answer(const Buttons& buttons, int chosen);
// The answer of a dialog dismissed without a button (Escape, its page gone): the last button's.
bool dismissed_answer(const Buttons& buttons);

// "info", "warning", "error" in any case; anything else (or nothing) is info.
platform::DialogKind dialog_kind(const std::optional<std::string>& kind);

}  // namespace orvel::dialog
