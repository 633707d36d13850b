// The program's own command download_file: fetches a URL with a GET and stores the body at a
// path, both named by the page.
#pragma once

#include "shell/core/command_list.h"
#include "shell/support/http/client.h"

namespace orvel::program {

// The whole task, from reading the arguments to the outcome delivered to the page: null on
// success, else one rejection text. Blocks the calling thread on the network and the disk for
// as long as the download takes; run it on a thread that may block.
orvel::CommandResult download_file(const orvel::ArgReader& args);
// The same with a client made from `options` instead of the defaults (tests give it a trust set
// of their own for a local TLS server).
orvel::CommandResult download_file(const orvel::ArgReader& args,
                                   orvel::http::ClientOptions options);

}  // namespace orvel::program
