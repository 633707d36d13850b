// The run step on the system's own windowing platform.
#include "shell/app/builder.h"
#include "shell/platform/platform.h"

namespace orvel {

Status<ShellError> ShellBuilder::run(ShellBuilder builder, AppContext context) {
  auto platform = platform::create_system_platform();
  if (!platform)
    return unexpected(ShellError{"Runtime(CreateRuntime(\"" + platform.error() + "\"))"});
  return run_on(**platform, std::move(builder), std::move(context));
}

}  // namespace orvel
