// The main thread: the one that created the platform and runs the GTK loop.
#pragma once

#include <cstdint>
#include <functional>

namespace orvel::platform::gtk {

// Marks the calling thread as the main thread (create_system_platform does).
void mark_main_thread();
bool on_main_thread();
// Thread-safe: runs fn on the main thread from the default main context, never inline.
void post_main(std::function<void()> fn);
// The number of the main loop's turn now running; it grows by one with each turn. Main thread
// only. Counted from the first call, by a source that the loop asks at the start of every turn
// whether it is ready (it never is: it costs the loop no turn and no wake-up of its own).
std::uint64_t main_loop_turn();

}  // namespace orvel::platform::gtk
