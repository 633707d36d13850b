// Menu objects as the page names them: handles of the calling web view's HandleTable, with the
// kind the page gives beside each.
#pragma once

#include <initializer_list>
#include <memory>

#include "shell/commands/menu/menu_model.h"
#include "shell/core/command_list.h"
#include "shell/core/handle_table.h"

namespace orvel::menu {

// The calling web view's handle table.
std::shared_ptr<HandleTable> handles(CommandContext& c);

// The rejection of an operation on a kind that does not take it.
Unexpected<Json> kind_error();

// The object under rid when it is of that kind.
Expected<NodePtr, Json> lookup(CommandContext& c, Rid rid, Kind kind);

// The container the arguments rid and kind name (a Menu or a Submenu).
Expected<NodePtr, Json> container(CommandContext& c);
// The item the arguments rid and kind name, of one of the kinds the operation takes.
Expected<NodePtr, Json> item_of(CommandContext& c, std::initializer_list<Kind> kinds);

// A new handle for the object, as the page gets it: [rid, id], or [rid, id, kind].
Json pair_of(CommandContext& c, const NodePtr& node);
Json triple_of(CommandContext& c, const NodePtr& node);

}  // namespace orvel::menu
