
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <source_location>
#include <string>

#include "context/app_context.h"
#include "shell/app/builder.h"
#include "shell/core/fatal.h"
#include "shell/plugins/plugins.h"
#include "src/lib/app.h"
#include "src/lib/context_thread.h"

namespace orvel::program {

orvel::ShellBuilder program_builder() {
  auto builder = orvel::ShellBuilder::create();
  if (!builder) orvel::panic("called `Result::unwrap()` on an `Err` value: " + builder.error());
  builder->add_plugin(orvel::create_clipboard_plugin());
  builder->add_plugin(orvel::create_shell_plugin());
  builder->add_plugin(orvel::create_fs_plugin());
  builder->add_plugin(orvel::create_http_plugin());
  builder->add_plugin(orvel::create_dialog_plugin());
  builder->add_plugin(orvel::create_opener_plugin(true));
  builder->set_command_handler(command_dispatch());
  if (!kFrontendTestCertificate.empty())
    builder->trust_frontend_certificate(std::string(kFrontendTestCertificate));
  return std::move(*builder);
}

void run() {
  orvel::set_thread_name("main");
  orvel::ShellBuilder builder = program_builder();

  auto context = run_on_context_thread(build_app_context, std::source_location::current());
  if (!context) {
    std::fputs("the generated Orvel `Context` panicked during creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }

  auto result = orvel::ShellBuilder::run(std::move(builder), std::move(*context));
  if (!result) orvel::panic("error while running orvel application: " + result.error().debug);
}

}  // namespace orvel::program
