// The stream a scheme answer already in memory is handed to WebKit in. Main thread only.
#pragma once

#include <gio/gio.h>

namespace orvel::platform::gtk {

// A new stream over `bytes` (which it takes a reference to). WebKit reads an answer with
// g_input_stream_read_async until a read returns nothing; a memory stream completes every such
// read on a later turn of the main loop, so even a small answer waits two more turns of the
// main thread before the page has it all. This stream completes at once the read that takes the
// rest of the bytes and the read at their end, and completes any read before those on a later
// turn as a memory stream does: the reads it completes at once nest at most two deep.
GInputStream* ready_stream_new(GBytes* bytes);

}  // namespace orvel::platform::gtk
