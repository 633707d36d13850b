// The programs shell `open` (and opener `open_url`) may name in `with`, and how each is started
// on this system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/args.h"
#include "shell/core/command_list.h"
#include "shell/platform/platform.h"

namespace orvel::shell_plugin {

// One program of the `with` table: the application name the name stands for ("Google Chrome"
// for "chrome") and the command that starts it here with a target appended (empty: there is no
// such program on this system, so starting it fails as a missing program does).
struct Program {
  std::string_view app_name;
  std::vector<std::string> command;
};

// The program a `with` name stands for, compared in lower case; nothing for a name outside the
// table.
std::optional<Program> find_program(std::string_view name);

// The program for an application name as the opener is given it (compared in lower case with
// the table's names and application names); a name the table lacks has no command.
Program program_for_app(std::string_view app_name);

// What a page-given path or URL becomes as a program's argument: unchanged, except that one
// beginning with "-" is made "./-..." so that no program can read it as an option.
std::string target_argument(std::string_view target);

// Any thread (a task's): starts `program` with `target` as its last argument (the system's
// opener when `program` is empty) and gives the call's answer: null once started, else
// `error_prefix` followed by the system's text. A target holding a NUL byte, which no program
// could be given whole, is refused as an invalid argument ("Invalid argument (os error 22)").
CommandResult start_program(platform::Launcher& launcher, const std::string& target,
                            const std::vector<std::string>& program, std::string_view error_prefix);

}  // namespace orvel::shell_plugin

namespace orvel {

// `with` of shell `open`: "unknown program NAME" for a name outside the table.
template <>
struct ArgTraits<shell_plugin::Program> {
  static Expected<shell_plugin::Program> from(const Json& v);
};

}  // namespace orvel
