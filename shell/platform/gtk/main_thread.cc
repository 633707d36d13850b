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

void free_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void post_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), free_fn);
}

}  // namespace orvel::platform::gtk
