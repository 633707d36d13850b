// The shell plugin: `open` starts the system's opener (or a named program) on a path or URL that
// the plugin's OpenValidator lets through.

#include <cerrno>
#include <memory>

#include "shell/core/fatal.h"
#include "shell/core/shell.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/shell/open_validator.h"
#include "shell/plugins/shell/programs.h"
#include "shell/scripts/embedded_js.h"
#include "shell/support/base/os_error.h"

namespace orvel {
namespace {

using shell_plugin::OpenValidator;
using shell_plugin::Program;

// Set once by initialize, on the main thread, before any call can arrive; read-only after.
struct ShellState {
  std::shared_ptr<const OpenValidator> validator;  // null: the setting is false
};

// The pattern a refusal quotes when there is no validator: one that can never match.
constexpr std::string_view kNoValidatorPattern = "orvel^";
constexpr std::string_view kIoErrorPrefix = "Scoped shell IO error: ";

std::string validation_text(std::string_view pattern) {
  std::string text =
      "Scoped command argument at position 0 was found, but failed regex validation ";
  text.append(pattern);
  return text;
}

Status<> initialize(ShellState& state, const Shell& shell) {
  const auto& settings = shell.context().settings.plugins;
  const Json* setting = nullptr;
  if (auto it = settings.find("shell"); it != settings.end() && it->second.is_object()) {
    if (auto open = it->second.find("open"); open != it->second.end()) setting = &*open;
  }
  auto pattern = shell_plugin::open_pattern(setting);
  if (!pattern) return Ok{};
  auto validator = OpenValidator::compile(*pattern);
  if (!validator) panic("invalid regex " + *pattern + ": " + validator.error());
  state.validator = std::move(*validator);
  return Ok{};
}

// Task thread: checks the call and starts the program; the main thread takes no part.
CommandResult open(CommandContext& c, const ShellState& state) {
  auto path = c.args().required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  auto with = c.args().optional<Program>("with");
  if (!with) return fail(std::move(with).error());
  if (!state.validator) return fail(validation_text(kNoValidatorPattern));
  if (!state.validator->matches(*path)) return fail(validation_text(state.validator->pattern()));
  std::vector<std::string> program;
  if (*with) {
    if ((*with)->command.empty()) {
      return fail(std::string(kIoErrorPrefix) + os_error_text(ENOENT));
    }
    program = (*with)->command;
  }
  return shell_plugin::start_program(c.shell->launcher(), shell_plugin::target_argument(*path),
                                     program, kIoErrorPrefix);
}

}  // namespace

PluginPtr create_shell_plugin() {
  auto state = std::make_shared<ShellState>();
  auto plugin = make_plugin(
      "shell",
      {
          {"open", RunMode::Task, [state](CommandContext& c) { return open(c, *state); }},
      },
      scripts::js::shell_link_clicks);
  plugin->initialize = [state](Shell& shell) { return initialize(*state, shell); };
  return plugin;
}

}  // namespace orvel
