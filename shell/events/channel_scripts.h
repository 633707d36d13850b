// The scripts that carry channel messages to the page: runCallback(<id>, <value>) with an inline
// message, a fetched one or the end message. Inline messages and the end message go in the batch
// form (shell/platform/page_batch.h); a JSON message that cannot go into a batch is the call
// window.__ORVEL_INTERNALS__.runCallback(<id>, <value>) of its own. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/core/command.h"

namespace orvel {

// Largest JSON text, and the largest raw body, written into the script itself; larger bodies
// are parked and fetched by the page.
inline constexpr std::size_t kInlineJsonLimit = 8191;
inline constexpr std::size_t kInlineBytesLimit = 1023;

// { message: <json_text>, index: <index> }
std::string channel_json_script(CallbackId callback, std::string_view json_text,
                                std::uint32_t index);
// { message: new Uint8Array([...]).buffer, index: <index> }
std::string channel_bytes_script(CallbackId callback, const Bytes& bytes, std::uint32_t index);
// { end: true, index: <index> }
std::string channel_end_script(CallbackId callback, std::uint32_t index);
// Fetches the body parked under `data_id` and hands it to the callback with its index.
std::string channel_fetch_script(CallbackId callback, std::uint32_t data_id, std::uint32_t index);

}  // namespace orvel
