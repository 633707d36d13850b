// A fast path for reading JSON texts from the page: simdjson parses, and the value is built from
// its document. It answers only where the result is certainly the JSON reader's own; the
// reader decides everything else. Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "shell/bridge/json_reader.h"

namespace orvel::bridge {

// The value the JSON reader would give for the text under these options, or nothing when this
// path does not decide: the text is not valid JSON here (the reader names the problem), or it
// holds what only the reader treats exactly (a repeated member that must appear once, nesting
// beyond kMaxJsonDepth, an integer written as "-0", a byte-order mark, an integer beyond 64
// bits, a NUL byte).
std::optional<Json> fast_read_json(std::string_view text, const JsonReadOptions& options);

}  // namespace orvel::bridge
