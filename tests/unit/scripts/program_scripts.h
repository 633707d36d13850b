// The page-script bodies of the program's registry, in registry order: the program's plugins as
// its builder adds them, then the shell's parts. Tests render exactly what the program renders.
#pragma once

#include <string_view>
#include <vector>

#include "shell/commands/shell_parts.h"
#include "src/lib/app.h"

namespace orvel::scripts {

inline std::vector<std::string_view> program_page_scripts() {
  std::vector<std::string_view> bodies;
  const ShellBuilder builder = orvel::program::program_builder();
  for (const auto& p : builder.plugins()) bodies.push_back(p->page_script);
  for (const auto& p : create_shell_parts()) bodies.push_back(p->page_script);
  return bodies;
}

}  // namespace orvel::scripts
