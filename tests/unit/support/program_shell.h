// A shell as the program builds it, on a platform given (the headless one in tests and
// benchmarks): the program's access tables and command handler, the release address given as
// the front end, and no plugin yet. Main thread of the platform.
#pragma once

#include <memory>
#include <string>

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "shell/core/shell.h"
#include "src/lib/app.h"

namespace orvel::test {

inline std::shared_ptr<Shell> make_program_shell(platform::Platform& platform,
                                                 const std::string& frontend,
                                                 const std::string& launch_key) {
  AppContext context;
  context.settings.frontend.release_address = Url::parse(frontend).value();
  context.access_authority = std::make_shared<AccessAuthority>(build_access_authority());
  return std::make_shared<Shell>(platform, std::move(context), LaunchKey::from_text(launch_key),
                                 orvel::program::command_dispatch());
}

}  // namespace orvel::test
