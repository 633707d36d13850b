#include "shell/commands/menu/menu_activation.h"

#include <optional>

#include "shell/core/shell.h"

namespace orvel::menu {

void register_handlers(CommandContext& c, MenuState& state,
                       const std::vector<std::pair<std::string, CallbackId>>& hs) {
  std::lock_guard<std::mutex> guard(state.channels_lock);
  for (const auto& [id, callback] : hs) {
    auto it = state.by_callback
                  .try_emplace({c.call.view.id, callback}, c.shell, c.call.view.id, callback,
                               c.call.view.document)
                  .first;
    state.channels.insert_or_assign(id, it->second);
  }
}

void drop_page_channels(MenuState& state, WebViewId view) {
  std::vector<PageChannel> dropped;
  {
    std::lock_guard<std::mutex> guard(state.channels_lock);
    std::erase_if(state.channels, [&](auto& entry) {
      if (entry.second.webview() != view) return false;
      dropped.push_back(std::move(entry.second));
      return true;
    });
    std::erase_if(state.by_callback, [&](auto& entry) {
      if (entry.first.first != view) return false;
      dropped.push_back(std::move(entry.second));
      return true;
    });
  }
  dropped.clear();  // outside the lock: the last copy of a channel posts its end
}

void on_activated(Shell& shell, MenuState& state, const std::string& activated) {
  // A copy: showing the menus again below replaces the description `activated` may point into.
  const std::string id = activated;
  std::vector<NodePtr> roots;
  if (state.app_menu) roots.push_back(state.app_menu);
  for (const auto& [label, node] : state.window_menus) roots.push_back(node);
  for (const auto& root : roots) {
    NodePtr item = find_by_id(*root, id);
    if (item && item->kind == Kind::Check) {
      item->checked = !item->checked;
      // Shown again once the menu that was chosen from has closed: rebuilding the bar now would
      // destroy it while it still holds the keyboard.
      shell.post_to_main([&shell, weak = std::weak_ptr<MenuState>(state.shared_from_this())] {
        if (auto s = weak.lock()) show_installed(shell, *s, nullptr);
      });
      break;
    }
  }
  std::optional<PageChannel> channel;
  {
    std::lock_guard<std::mutex> guard(state.channels_lock);
    auto it = state.channels.find(id);
    if (it != state.channels.end()) channel = it->second;
  }
  if (channel) (void)channel->send(Json(id));
}

}  // namespace orvel::menu
