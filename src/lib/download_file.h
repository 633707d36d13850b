// The program's own command download_file: fetches a URL with a GET and stores the body at a
// path, both named by the page.
#pragma once

#include "shell/core/command_list.h"
#include "shell/support/http/client.h"

namespace orvel::program {

// Reads the arguments and starts the download. An argument or client error is the result at
// once; otherwise the result is Deferred and `reply` is answered later, exactly once: null on
// success, else one rejection text. Waiting on the server holds no thread (the HTTP client's
// network thread drives the transfer); the file is written on one of the task runtime's
// blocking threads. Any thread.
orvel::CommandResult download_file(const orvel::ArgReader& args, orvel::CommandReply reply);
// The same with a client made from `options` instead of the defaults (tests give it a trust set
// of their own for a local TLS server, or a loop of their own).
orvel::CommandResult download_file(const orvel::ArgReader& args, orvel::CommandReply reply,
                                   orvel::http::ClientOptions options);

}  // namespace orvel::program
