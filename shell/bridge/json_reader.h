// Reading JSON texts that come from the page: one JSON value, its reader's error text on
// failure, a nesting limit, and (for the message object) members that may appear only once.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "shell/core/command.h"
#include "shell/support/base/expected.h"

namespace orvel::bridge {

// Deeper nesting than this is refused, so that no later walk over the value can exhaust the
// stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Names that must not appear twice in an object.
using UniqueMembers = std::span<const std::string_view>;

struct JsonReadOptions {
  // The top-level object's members that may appear once (given as an array, its elements are
  // taken positionally and nothing is checked).
  UniqueMembers top_unique;
  // The member (or, for a top-level array, the element index) whose object value has its own
  // members that may appear once.
  std::string_view nested_key;
  std::size_t nested_index = static_cast<std::size_t>(-1);
  UniqueMembers nested_unique;
};

// One JSON value; on failure the reader's error text (with line and column where it has them).
// Valid texts are read by the fast path (shell/bridge/json_fast_reader.h) where it decides.
Expected<Json> read_json(std::string_view text, const JsonReadOptions& options = {});

// The same, always through the JSON reader itself: what the fast path must agree with.
Expected<Json> read_json_by_reader(std::string_view text, const JsonReadOptions& options = {});

// Whether the text is one JSON value (surrounding white space allowed); the error text if not.
Status<> check_json(std::string_view text);

// Serialises a value for the page. Invalid UTF-8 inside strings is replaced, never thrown.
std::string dump_json(const Json& value);

}  // namespace orvel::bridge
