// Menu objects from the page's arguments: the forms of an entry of `items` and of the options of
// `new`, predefined items, icons and the kind names. Main thread, as the objects are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/commands/menu/menu_model.h"
#include "shell/core/command_list.h"
#include "shell/core/option_members.h"

namespace orvel::menu {

std::string no_form_text();

// A member of an object: absent (or null) gives nothing; a value of another type does not fit.
template <class T>
bool member(const Json& obj, std::string_view key, std::optional<T>& out) {
  return static_cast<bool>(read_member(obj, key, out));
}

// The text a predefined item shows when the page gives none.
std::string standard_label(const StandardItem& s);
// "Copy", or {"About": null | {...}}.
std::optional<StandardItem> read_standard(const Json& v);
// A native icon name, or an image; `error` is set when an image argument names no image.
std::optional<Icon> read_icon(CommandContext& c, const Json& v, std::string& error);

// What an `items` entry or the options of `new` describe, before it becomes part of a menu.
struct Built {
  NodePtr node;
  std::vector<std::pair<std::string, CallbackId>> handlers;  // ids to register
};

// Common members: id, text, enabled, accelerator, handler.
struct Common {
  std::optional<std::string> id, text, accelerator, handler;
  std::optional<bool> enabled;
};
bool read_common(const Json& v, Common& m);

// A node of the kind with the common members; `arg` names the argument in error texts.
Expected<Built, Json> make_node(CommandContext& c, Kind kind, const Common& m,
                                std::string_view arg);
// Adds the entries of `items` to the parent's node.
Expected<Built, Json> build_children(CommandContext& c, const Json& items, Built& parent,
                                     std::string_view arg);
// One entry of `items`: an existing item [rid, kind], a predefined item or a new item.
Expected<Built, Json> build_entry(CommandContext& c, const Json& v, std::string_view arg);

// The kind argument `key`.
Expected<Kind, Json> read_kind(CommandContext& c, std::string_view key = "kind");

}  // namespace orvel::menu
