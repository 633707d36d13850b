// A call as a transport hands it to the bridge, before the bridge has looked at it.
#pragma once

#include <optional>
#include <string>

#include "shell/core/command.h"
#include "shell/support/url/url.h"

namespace orvel::bridge {

struct ParsedCall {
  std::string command;  // the whole command key
  CommandBody body;
  std::size_t body_size = 0;  // the size of what carried the body: request body or message text
  Headers headers;
  CallbackId ok = 0;
  CallbackId err = 0;
  std::string launch_key;
  std::optional<Url> caller;  // the scheme's Origin; the posting frame's URL for a message
  // The caller's document has an opaque origin (a sandboxed or data: frame): it is never
  // local, whatever its URL.
  bool opaque_origin = false;
};

}  // namespace orvel::bridge
