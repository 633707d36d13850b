// The main thread: the one that created the platform and runs the GTK loop.
#pragma once

#include <functional>

namespace orvel::platform::gtk {

// Marks the calling thread as the main thread (create_system_platform does).
void mark_main_thread();
bool on_main_thread();
// Thread-safe: runs fn on the main thread from the default main context, never inline.
void post_main(std::function<void()> fn);

}  // namespace orvel::platform::gtk
