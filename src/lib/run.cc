
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "context/app_context.h"
#include "shell/app/builder.h"
#include "shell/core/fatal.h"
#include "shell/core/source_location.h"
#include "shell/plugins/plugins.h"
#include "src/lib/app.h"
#include "src/lib/context_thread.h"

namespace orvel::program {
namespace {

// Large buffers (body pieces of a stream, scheme answers) are made on worker threads and freed
// on the main thread. With glibc's sliding mmap threshold they soon come from per-thread heaps
// that keep what was freed in them, and a long stream grows the process by hundreds of MiB. A
// fixed threshold gives every buffer from 128 KiB up a mapping of its own, handed back to the
// system as soon as it is freed.
void keep_large_buffers_mapped() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace

orvel::ShellBuilder program_builder() {
  keep_large_buffers_mapped();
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

  auto context = run_on_context_thread(build_app_context, orvel::SourceLocation::current());
  if (!context) {
    std::fputs("the generated Orvel `Context` panicked during creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }

  auto result = orvel::ShellBuilder::run(std::move(builder), std::move(*context));
  if (!result) orvel::panic("error while running orvel application: " + result.error().debug);
}

}  // namespace orvel::program
