// Item activations sent to the page: the channel of each item that names a page callback, and
// what an activated item does to the menus (a check item turns).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/commands/menu/menu_state.h"
#include "shell/core/command_list.h"

namespace orvel::menu {

// Registers the items' page callbacks for the calling page: item id -> callback id.
void register_handlers(CommandContext& c, MenuState& state,
                       const std::vector<std::pair<std::string, CallbackId>>& hs);

// The web view's document has ended, or the web view has gone: the item channels its page
// registered go with it (their items then send nothing), and the channels end. Main thread.
void drop_page_channels(MenuState& state, WebViewId view);

// An activated item: a check item turns, and the item's channel, if any, gets its id. Main
// thread.
void on_activated(Shell& shell, MenuState& state, const std::string& activated);

}  // namespace orvel::menu
