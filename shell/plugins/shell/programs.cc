#include "shell/plugins/shell/programs.h"

#include <cerrno>

#include "shell/platform/platform.h"
#include "shell/support/base/ascii.h"
#include "shell/support/base/os_error.h"

namespace orvel::shell_plugin {

namespace {

struct Row {
  std::string_view name;  // lower case
  std::string_view app_name;
  std::vector<std::string> command;
};

const std::vector<Row>& table() {
  // Never destroyed: a start may still look a name up while the process ends.
  static const auto* rows = new std::vector<Row>{
      {"open", "open", {}},  // macOS's opener: none here
      {"start", "start", {}},
      {"xdg-open", "xdg-open", {"xdg-open"}},
      {"gio", "gio", {"gio", "open"}},
      {"gnome-open", "gnome-open", {"gnome-open"}},
      {"kde-open", "kde-open", {"kde-open"}},
      {"wslview", "wslview", {"wslview"}},
      {"firefox", "Firefox", {"firefox"}},
      {"chrome", "Google Chrome", {"google-chrome"}},
      {"google chrome", "Google Chrome", {"google-chrome"}},
      {"chromium", "Chromium", {"chromium"}},
      {"safari", "Safari", {}},
  };
  return *rows;
}

// Lower case as Unicode has it, as far as it can give one of the table's ASCII names: ASCII
// capitals, and the Kelvin sign (U+212A), the one other letter whose lower case is ASCII ("k").
std::string lower_for_names(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else {
      out += ascii_lower(c);
    }
  }
  return out;
}

}  // namespace

std::optional<Program> find_program(std::string_view name) {
  const std::string lower = lower_for_names(name);
  for (const Row& row : table()) {
    if (row.name == lower) return Program{row.app_name, row.command};
  }
  return std::nullopt;
}

Program program_for_app(std::string_view app_name) {
  const std::string lower = lower_for_names(app_name);
  for (const Row& row : table()) {
    if (row.name == lower || lower_for_names(row.app_name) == lower) {
      return Program{row.app_name, row.command};
    }
  }
  return Program{app_name, {}};
}

std::string target_argument(std::string_view target) {
  if (!target.empty() && target.front() == '-') return "./" + std::string(target);
  return std::string(target);
}

CommandResult start_program(platform::Launcher& launcher, const std::string& target,
                            const std::vector<std::string>& program,
                            std::string_view error_prefix) {
  Status<> started = unexpected(os_error_text(EINVAL));
  if (target.find('\0') == std::string::npos) {
    started = program.empty() ? launcher.open_with_system(target)
                              : launcher.open_with_program(target, program);
  }
  if (!started) return fail(std::string(error_prefix) + started.error());
  return Json(nullptr);
}

}  // namespace orvel::shell_plugin

namespace orvel {

Expected<shell_plugin::Program> ArgTraits<shell_plugin::Program>::from(const Json& v) {
  if (!v.is_string()) return unexpected(json_type_error(v, "a string"));
  const auto& name = v.get_ref<const std::string&>();
  auto program = shell_plugin::find_program(name);
  if (!program) return unexpected("unknown program " + name);
  return std::move(*program);
}

}  // namespace orvel
