/*
 * Keeps the running application's registries and passes work to the main thread. The plugin list
 * and the window and web view records are read without a lock, while posting and the handle tables
 * each have a mutex. Plugins go in before start(), and shut_down() cuts off the platform for good.
 * When a document or window ends, the handle tables tied to it are dropped and the page hooks run.
 */
#include "shell/core/shell.h"

#include "shell/core/fatal.h"

namespace orvel {

Shell::Shell(platform::Platform& platform, AppContext context, LaunchKey key,
             CommandList program_commands)
    : platform_(&platform),
      launcher_(platform.launcher()),
      context_(std::move(context)),
      key_(std::move(key)),
      program_commands_(std::move(program_commands)) {}

void Shell::add_plugin(PluginPtr plugin) {
  if (started_) panic("a plugin was added after the application started");
  add_replacing(plugins_, std::move(plugin));
}

platform::Platform& Shell::platform() {
  if (!on_main_thread()) panic("the platform was reached from a thread other than the main one");
  // Read without post_lock_, which works because shut_down() writes the pointer on this same
  // thread.
  if (platform_ == nullptr) panic("the platform was reached after the event loop had ended");
  return *platform_;
}

void Shell::post_to_main(std::function<void()> fn) {
  // Held across the platform call as well, so shut_down() cannot let go of the platform while
  // another thread is posting to it.
  std::lock_guard<std::mutex> guard(post_lock_);
  if (platform_ == nullptr) return;
  // What is still queued when the loop ends never runs: the platform may be gone by then.
  platform_->post_to_main([open = open_, fn = std::move(fn)] {
    // The closure shares ownership of the flag and does not touch the shell, which may be
    // destroyed before the closure runs.
    if (open->load()) fn();
  });
}

void Shell::shut_down() {
  std::lock_guard<std::mutex> guard(post_lock_);
  open_->store(false);
  platform_ = nullptr;
}

const Plugin* Shell::find_plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name == name) return p.get();
  return nullptr;
}

void Shell::forget_window(platform::WindowId id) {
  // Hooks run first, while the records still exist and handles_lock_ is free, so a hook may look
  // up its web view or ask for a handle table. A hook must not remove web views, as this loop is
  // walking the map.
  for (const auto& [view_id, view] : webviews_)
    if (view.window == id) run_page_hooks(view_id);
  {
    // The window's tables go with it; commands that still hold one keep it until they end.
    std::lock_guard<std::mutex> guard(handles_lock_);
    // Window tables are keyed by label, so the record that holds the label must still be there.
    if (auto w = windows_.find(id); w != windows_.end()) window_handles_.erase(w->second.label);
    for (const auto& [view_id, view] : webviews_)
      if (view.window == id) webview_handles_.erase(view_id);
  }
  windows_.erase(id);
  std::erase_if(webviews_, [&](const auto& kv) { return kv.second.window == id; });
}

std::shared_ptr<HandleTable> Shell::webview_handles(platform::WebViewId id) {
  std::lock_guard<std::mutex> guard(handles_lock_);
  auto& table = webview_handles_[id];
  if (!table) table = std::make_shared<HandleTable>();
  return table;
}

std::shared_ptr<HandleTable> Shell::window_handles(const std::string& window_label) {
  std::lock_guard<std::mutex> guard(handles_lock_);
  auto it = window_handles_.find(window_label);
  if (it == window_handles_.end())
    it = window_handles_.emplace(window_label, std::make_shared<HandleTable>()).first;
  return it->second;
}

std::shared_ptr<HandleTable> Shell::app_handles() { return app_handles_; }

const WebViewRecord* Shell::webview(platform::WebViewId id) const {
  auto it = webviews_.find(id);
  return it == webviews_.end() ? nullptr : &it->second;
}

std::uint64_t Shell::document_of(platform::WebViewId id) const {
  const WebViewRecord* record = webview(id);
  return record == nullptr ? 0 : record->document;
}

bool Shell::page_current(const CallerView& view) const {
  // A call from document 1 turns stale once end_document() has counted 2, and also when the web
  // view is gone, since document_of() then gives 0.
  return view.document == 0 || view.document == document_of(view.id);
}

void Shell::end_document(platform::WebViewId id) {
  auto it = webviews_.find(id);
  if (it == webviews_.end()) return;
  // Counted before the hooks run, so they already see the old document's calls as stale.
  ++it->second.document;
  std::shared_ptr<HandleTable> old;
  {
    // The old document's objects: no page can name them any more. Commands that still hold one
    // keep it until they end; the table is released outside the lock.
    std::lock_guard<std::mutex> guard(handles_lock_);
    if (auto table = webview_handles_.find(id); table != webview_handles_.end()) {
      old = std::move(table->second);
      webview_handles_.erase(table);
    }
  }
  old.reset();
  run_page_hooks(id);
}

void Shell::run_page_hooks(platform::WebViewId id) const {
  for (const auto& hook : page_hooks_) hook(id);
}

const WindowRecord* Shell::window(platform::WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

void Shell::exit_handling() {
  if (exited_) return;
  // Set before the loop, so an on_exit that leads back here returns at once.
  exited_ = true;
  for (const auto& p : plugins_)
    if (p->on_exit) p->on_exit();
}

}  // namespace orvel
