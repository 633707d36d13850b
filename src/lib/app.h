// The program: its start-up sequence and its command handler.
#pragma once

#include "shell/app/builder.h"
#include "shell/core/command_list.h"

namespace orvel::program {

// The start-up sequence. Returns when the event loop has stopped normally; every start-up
// failure ends the process with exit code 101. Main thread.
void run();

// The first steps of start-up: a fresh builder (its launch key drawn now; a failing entropy
// source is fatal) with the program's six plugins in their order and its command handler, and,
// in test builds, the certificate of the local front-end server. Also fixes the allocator's
// mmap threshold for the process (large buffers get mappings of their own). Main thread.
orvel::ShellBuilder program_builder();

// The program's command handler: its two commands get_version (answered at once on the main
// thread) and download_file (a blocking task). Holds no state.
orvel::CommandList command_dispatch();

}  // namespace orvel::program
