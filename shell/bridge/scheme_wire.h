// The "ipc" scheme's wire format: reading a request into a call and writing answers. Pure
// functions of plain inputs, so that they can be tested and fuzzed without a web view; any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/bridge/parsed_call.h"
#include "shell/core/command.h"
#include "shell/platform/platform.h"

namespace orvel::bridge {

// An answer ready for SchemeRequest::finish.
struct SchemeAnswer {
  int status = 200;
  platform::HeaderList headers;
  std::vector<std::uint8_t> body;
};

// A request is either answered at once (preflight, wrong method, gone web view, parse failure)
// or becomes a call.
using SchemeOutcome = std::variant<SchemeAnswer, ParsedCall>;

// Steps in order: OPTIONS, other methods, a gone web view, then the parse (first failure
// wins). The body moves into the call without a copy when it is raw bytes.
SchemeOutcome read_scheme_request(std::string_view method, std::string_view uri,
                                  const platform::HeaderList& headers,
                                  std::vector<std::uint8_t> body, bool webview_alive);

// The command key in the request URI: its path without the leading "/", percent-decoded, with
// ill-formed UTF-8 replaced.
std::string command_from_uri(std::string_view uri);

// The first header of that name, compared without regard to ASCII case.
const std::string* find_header(const platform::HeaderList& headers, std::string_view name);

// The answer to a call's reply, status 200 with "Orvel-Response".
SchemeAnswer scheme_reply(Answer answer);

}  // namespace orvel::bridge
