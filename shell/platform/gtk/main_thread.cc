/*
 * Remembers the main thread's id, hands functions to the default main context as sources that run
 * once, and counts loop turns with a source whose prepare step adds one and then says it is not
 * ready.
 */
#include "shell/platform/gtk/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace orvel::platform::gtk {
namespace {

std::atomic<std::thread::id> g_main_thread{};

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// The source's destroy notify: frees the function whether it ran or the source was removed first.
void free_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }

std::uint64_t g_turn = 0;

// Returning FALSE with a timeout of -1 puts no limit on how long the loop may sleep in its poll.
gboolean count_turn(GSource*, gint* timeout) {
  ++g_turn;
  *timeout = -1;
  return FALSE;
}

gboolean never_dispatched(GSource*, GSourceFunc, gpointer) { return G_SOURCE_CONTINUE; }

GSourceFuncs g_turn_funcs = {count_turn, nullptr, never_dispatched, nullptr, nullptr, nullptr};

}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void post_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), free_fn);
}

std::uint64_t main_loop_turn() {
  static const bool counting = [] {
    GSource* source = g_source_new(&g_turn_funcs, sizeof(GSource));
    // Before every other source: the loop stops asking sources of a lower priority than one
    // that is ready.
    g_source_set_priority(source, G_MININT);
    g_source_set_name(source, "main loop turns");
    g_source_attach(source, nullptr);
    g_source_unref(source);
    return true;
  }();
  (void)counting;
  return g_turn;
}

}  // namespace orvel::platform::gtk
