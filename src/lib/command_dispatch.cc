#include <string_view>

#include "src/lib/app.h"
#include "src/lib/download_file.h"

namespace orvel_app {

bool command_dispatch(orvel::CommandCall call, orvel::CommandReply reply) {
  const std::string& name = call.command;
  if (name == std::string_view("get_version")) {
    // Arguments, headers and rules are released unread.
    reply.resolve_value(orvel::Json("1.0.0"));
    return true;
  }
  if (name == std::string_view("download_file")) {
    // The whole task is blocking I/O: it runs on the runtime's blocking threads.
    reply.resolve_blocking([call = std::move(call)] { return app::download_file(call); });
    return true;
  }
  return false;
}

}  // namespace orvel_app
