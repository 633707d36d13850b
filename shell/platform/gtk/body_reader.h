// Reading a request body whole from the stream WebKit hands over, without holding it twice.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <vector>

namespace orvel::platform::gtk {

// Reads `stream` to its end, after the bytes already in `body`, and leaves the whole body in
// `body`: one buffer of exactly its size. The stream's length is not known ahead, so the data is
// read into blocks of its own mapping, then moved into the final buffer block by block, each
// block returned to the system once copied: the reader holds at most the body plus one block,
// where a buffer grown by doubling holds the old and the new block at once (up to three times
// the body). On a read error returns false with `error` set; `body` is then unspecified.
// Any thread; blocks only as long as the stream does (a memory stream here).
bool read_body_rest(GInputStream* stream, std::vector<std::uint8_t>& body, GError** error);

}  // namespace orvel::platform::gtk
