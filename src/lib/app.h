// The program: its start-up sequence and its command handler.
#pragma once

#include "shell/app/builder.h"
#include "shell/core/command.h"

namespace orvel_app {

// The start-up sequence. Returns when the event loop has stopped normally; every start-up
// failure ends the process with exit code 101. Main thread.
void run();

// The first steps of start-up: a fresh builder (its launch key drawn now; a failing entropy
// source is fatal) with the program's six plugins in their order and its command handler, and,
// in test builds, the certificate of the local front-end server. Main thread.
orvel::ShellBuilder program_builder();

// The program's command handler: takes get_version and download_file, declines every other
// name. Main thread; holds no state and never blocks.
bool command_dispatch(orvel::CommandCall call, orvel::CommandReply reply);

}  // namespace orvel_app
