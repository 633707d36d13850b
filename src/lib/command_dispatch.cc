#include "src/lib/app.h"
#include "src/lib/download_file.h"

namespace orvel::program {

orvel::CommandList command_dispatch() {
  using orvel::CommandContext;
  using orvel::CommandResult;
  using orvel::RunMode;
  return {
      // Arguments, headers and rules are released unread.
      {"get_version", RunMode::Main,
       [](CommandContext&) -> CommandResult { return orvel::Json("1.0.0"); }},
      // The whole task is blocking I/O: it runs on the runtime's blocking threads.
      {"download_file", RunMode::Blocking,
       [](CommandContext& c) -> CommandResult { return orvel::program::download_file(c.args()); }},
  };
}

}  // namespace orvel::program
