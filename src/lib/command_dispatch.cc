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
      // Starts the download and answers later: the network part waits on the HTTP client's
      // network thread, the file is written on a blocking thread.
      {"download_file", RunMode::Task,
       [](CommandContext& c) -> CommandResult {
         return orvel::program::download_file(c.args(), c.reply);
       }},
  };
}

}  // namespace orvel::program
