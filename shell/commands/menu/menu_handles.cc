/*
 * Turns the rid and kind a page sends into a shared node from the calling web view's table, and
 * hands nodes back under handles. container and item_of first test the named kind against what the
 * operation takes; lookup then tests it against the node itself, so a caller gets a node of the
 * kind it asked for or an error.
 */
#include "shell/commands/menu/menu_handles.h"

#include <string>

#include "shell/commands/menu/menu_items.h"
#include "shell/core/shell.h"

namespace orvel::menu {

constexpr std::string_view kUnexpectedKind = "unexpected menu item kind";

std::shared_ptr<HandleTable> handles(CommandContext& c) {
  return c.shell->webview_handles(c.call.view.id);
}

Unexpected<Json> kind_error() { return {Json(std::string(kUnexpectedKind))}; }

Expected<NodePtr, Json> lookup(CommandContext& c, Rid rid, Kind kind) {
  NodePtr node = handles(c)->get<Node>(rid);
  // A rid whose object has another kind gets the same answer as an unknown rid.
  if (!node || node->kind != kind) return unexpected(Json(invalid_rid_text(rid)));
  return node;
}

Expected<NodePtr, Json> container(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto kind = read_kind(c);
  if (!kind) return unexpected(std::move(kind).error());
  // Kinds that hold no items are refused here, before the table is searched.
  if (*kind != Kind::Menu && *kind != Kind::Submenu) return kind_error();
  return lookup(c, *rid, *kind);
}

Expected<NodePtr, Json> item_of(CommandContext& c, std::initializer_list<Kind> kinds) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(Json(rid.error()));
  auto kind = read_kind(c);
  if (!kind) return unexpected(std::move(kind).error());
  bool taken = false;
  for (Kind k : kinds) taken |= k == *kind;
  if (!taken) return kind_error();
  return lookup(c, *rid, *kind);
}

Json pair_of(CommandContext& c, const NodePtr& node) {
  return Json::array({handles(c)->add(node), node->id});
}

Json triple_of(CommandContext& c, const NodePtr& node) {
  return Json::array({handles(c)->add(node), node->id, std::string(kind_name(node->kind))});
}

}  // namespace orvel::menu
