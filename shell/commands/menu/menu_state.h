// What the "menu" part keeps for the whole application: the installed menus and the channels
// that item activations go to.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "shell/commands/menu/menu_model.h"
#include "shell/events/page_channel.h"

namespace orvel {
class Shell;
}

namespace orvel::menu {

struct MenuState : std::enable_shared_from_this<MenuState> {
  // Item id -> the channel its activations go to; own lock, one operation at a time. Items
  // naming the same page callback share one channel, so that the page sees one numbered stream
  // (a channel per item would number each item's messages from 0 and end it when replaced).
  // They belong to the page that registered them and are dropped when its document ends.
  std::mutex channels_lock;
  std::map<std::string, PageChannel, std::less<>> channels;
  std::map<std::pair<WebViewId, CallbackId>, PageChannel> by_callback;
  // Main thread only: the installed menus.
  NodePtr app_menu;
  std::map<std::string, NodePtr, std::less<>> window_menus;  // by window label
  platform::AboutInfo about;
};
using StatePtr = std::shared_ptr<MenuState>;

// Shows the installed menus that hold `changed` again (nullptr: every installed menu), after a
// change to an object they hold. Main thread.
void show_installed(Shell& shell, const MenuState& state, const Node* changed);

}  // namespace orvel::menu
