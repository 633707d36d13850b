/*
 * Chooses a message dialog's labels and turns the pressed button's index back into a yes or no.
 * The affirmative label comes first, and the custom flag set along with the labels decides how the
 * index is judged.
 */
#include "shell/plugins/dialog/message_rules.h"

#include "shell/support/base/ascii.h"

namespace orvel::dialog {

Buttons message_buttons(const std::optional<std::string>& ok_label) {
  if (ok_label) return {{*ok_label}, true};
  return {{"OK"}, false};
}

Buttons ask_buttons(const std::optional<std::string>& yes_label,
                    const std::optional<std::string>& no_label) {
  if (!yes_label && !no_label) return {{"Yes", "No"}, false};
  return {{yes_label.value_or("Yes"), no_label.value_or("No")}, true};
}

Buttons confirm_buttons(const std::optional<std::string>& ok_label,
                        const std::optional<std::string>& cancel_label) {
  if (!ok_label && !cancel_label) return {{"OK", "Cancel"}, false};
  return {{ok_label.value_or("Ok"), cancel_label.value_or("Cancel")}, true};
}

bool chosen_answer(const Buttons& buttons, int chosen) {
  // Out of range counts as no: with two labels, -1 and 2 both give false.
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= buttons.labels.size()) return false;
  if (!buttons.custom) return chosen == 0;
  // Custom buttons are compared by label text, not by index.
  return buttons.labels[static_cast<std::size_t>(chosen)] == buttons.labels.front();
}

bool dismissed_answer(const Buttons& buttons) {
  // Dismissing counts as pressing the last button: index 1 of Yes and No gives false, while a lone
  // OK is index 0 and gives true.
  return chosen_answer(buttons, static_cast<int>(buttons.labels.size()) - 1);
}

platform::DialogKind dialog_kind(const std::optional<std::string>& kind) {
  if (!kind) return platform::DialogKind::Info;
  if (ascii_iequals(*kind, "warning")) return platform::DialogKind::Warning;
  if (ascii_iequals(*kind, "error")) return platform::DialogKind::Error;
  return platform::DialogKind::Info;
}

}  // namespace orvel::dialog
