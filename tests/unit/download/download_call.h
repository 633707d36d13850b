// download_file called as the page's call reaches it, for the download tests.
#pragma once

#include <string>

#include "shell/core/command.h"
#include "shell/support/http/client.h"

namespace orvel::program {

// A call of download_file with this body.
orvel::CommandCall download_call(orvel::CommandBody body);

// The answer as the page sees it: "null" or the rejection value's JSON text.
std::string answer_text(const orvel::Answer& answer);

// Runs the command on the call, with a client made from `options`, and returns its answer: the
// one given at once, or the one its reply gets later (waited for with a generous limit, so that
// a hang fails the test).
std::string download_answer(const orvel::CommandCall& call,
                            orvel::http::ClientOptions options = {});

}  // namespace orvel::program
