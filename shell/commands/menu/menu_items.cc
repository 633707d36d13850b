/*
 * Builds menu nodes from the JSON a page sends. build_entry decides which form an entry has,
 * trying the forms in a fixed order, and hands the common members to make_node; a submenu goes on
 * to build_children, which calls build_entry for its children in turn. Callback ids are only
 * collected in Built::handlers on the way up, so an entry that fails deep in the tree has
 * registered nothing here.
 */
#include "shell/commands/menu/menu_items.h"

#include "shell/commands/image/image.h"
#include "shell/commands/menu/menu_handles.h"
#include "shell/events/page_channel.h"

namespace orvel::menu {

std::string no_form_text() { return "data matches none of the accepted forms of a menu item"; }

std::string standard_label(const StandardItem& s) {
  // Indexed by the Standard value, so the order must follow the enum: Copy is 1 and gives "Copy".
  static constexpr std::string_view kLabels[] = {
      "",         "Copy",         "Cut",      "Paste",      "Select All", "Undo",
      "Redo",     "Minimize",     "Maximize", "Fullscreen", "Hide",       "Hide Others",
      "Show All", "Close Window", "Quit",     "About",      "Services"};
  std::string label(kLabels[static_cast<std::size_t>(s.item)]);
  // With the name "Demo" the label becomes "About Demo".
  if (s.item == Standard::About && s.about && s.about->name) label += " " + *s.about->name;
  return label;
}

std::optional<StandardItem> read_standard(const Json& v) {
  if (v.is_string()) {
    auto s = standard_from(v.get<std::string>());
    if (!s) return std::nullopt;
    return StandardItem{*s, std::nullopt};
  }
  if (v.is_object() && v.size() == 1 && v.contains("About")) {
    const Json& info = v.at("About");
    StandardItem item{Standard::About, AboutInfo{}};
    if (info.is_null()) return item;
    if (!info.is_object()) return std::nullopt;
    std::optional<std::string> name, version;
    // A name or version of the wrong type rejects the whole form; a missing or null one just stays
    // unset.
    if (!member(info, "name", name) || !member(info, "version", version)) return std::nullopt;
    item.about->name = name;
    item.about->version = version;
    item.about->rest = info;
    return item;
  }
  return std::nullopt;
}

std::optional<Icon> read_icon(CommandContext& c, const Json& v, std::string& error) {
  if (v.is_string()) {
    // An unknown name leaves `error` empty, which lets build_entry go on to the remaining forms.
    if (!is_native_icon(v.get<std::string>())) return std::nullopt;
    return Icon{v.get<std::string>(), std::nullopt};
  }
  auto arg = ArgTraits<ImageArgument>::from(v);
  if (!arg) return std::nullopt;
  auto image = image_from_argument(*arg, *handles(c));
  if (!image) {
    // The form was right but the image could not be had: setting `error` makes build_entry reject
    // the entry instead of trying other forms.
    error = image.error();
    return std::nullopt;
  }
  platform::RgbaImage rgba{(*image)->width, (*image)->height, (*image)->rgba};
  return Icon{"", std::move(rgba)};
}

bool read_common(const Json& v, Common& m) {
  // The chain stops at the first member of the wrong type, so the members after it stay unset.
  return member(v, "id", m.id) && member(v, "text", m.text) && member(v, "enabled", m.enabled) &&
         member(v, "accelerator", m.accelerator) && member(v, "handler", m.handler);
}

Expected<Built, Json> make_node(CommandContext& c, Kind kind, const Common& m,
                                std::string_view arg) {
  Built b;
  b.node = std::make_shared<Node>();
  b.node->kind = kind;
  b.node->id = m.id ? *m.id : generate_id();
  b.node->text = m.text.value_or("");
  b.node->enabled = m.enabled.value_or(true);
  if (m.accelerator) {
    // An accelerator given as an empty string is rejected too, since check_accelerator needs at
    // least one token.
    if (auto ok = check_accelerator(*m.accelerator); !ok)
      return unexpected(Json("menu error: " + ok.error()));
    b.node->accelerator = *m.accelerator;
  }
  if (m.handler) {
    auto id = parse_channel_id(*m.handler);
    if (!id)
      return unexpected(
          Json(ArgReader(c.call, c.call.command).wrap(arg, invalid_channel_text(*m.handler))));
    // Paired with the id settled above, given or generated, because channels are kept by item id.
    b.handlers.emplace_back(b.node->id, *id);
  }
  return b;
}

Expected<Built, Json> build_children(CommandContext& c, const Json& items, Built& parent,
                                     std::string_view arg) {
  for (const Json& e : items) {
    auto child = build_entry(c, e, arg);
    if (!child) return unexpected(std::move(child).error());
    // Children keep the order of the array. On success the parent is moved into the result, so the
    // caller must go on with that and not with its own Built.
    parent.node->items.push_back(child->node);
    for (auto& h : child->handlers) parent.handlers.push_back(std::move(h));
  }
  return std::move(parent);
}

Expected<Built, Json> build_entry(CommandContext& c, const Json& v, std::string_view arg) {
  const ArgReader reader(c.call, c.call.command);
  // An existing item: [rid, kind].
  if (v.is_array() && v.size() == 2 && v[0].is_number_unsigned() && v[1].is_string()) {
    auto kind = kind_from(v[1].get<std::string>());
    const auto rid = v[0].get<std::uint64_t>();
    // A number beyond 32 bits or an unknown kind name falls through to the object test below and
    // is answered as no accepted form.
    if (kind && rid <= 0xffffffffu) {
      if (*kind == Kind::Menu) return kind_error();
      auto node = lookup(c, static_cast<Rid>(rid), *kind);
      if (!node) return unexpected(std::move(node).error());
      // The existing node is shared, not copied, so a later change to it concerns each menu that
      // holds it.
      return Built{*node, {}};
    }
  }
  if (!v.is_object()) return unexpected(Json(reader.wrap(arg, no_form_text())));
  Common m;
  const bool common = read_common(v, m);
  // A predefined item.
  if (v.contains("item")) {
    // The text is read again because read_common may have stopped at a bad id before reaching it.
    // A predefined item takes only `item` and `text` from the page; its id is generated.
    if (auto s = read_standard(v.at("item")); s && member(v, "text", m.text)) {
      Built b{std::make_shared<Node>(), {}};
      b.node->kind = Kind::Predefined;
      b.node->id = generate_id();
      b.node->standard = *s;
      b.node->text = m.text ? *m.text : standard_label(*s);
      return b;
    }
  }
  if (common && m.text) {
    std::optional<bool> checked;
    // The order of the tests decides when an entry fits several forms: with both `checked` and
    // `items` it becomes a check item. The last operand tests presence, so false still makes a
    // check item while null does not.
    if (v.contains("checked") && member(v, "checked", checked) && checked) {
      auto b = make_node(c, Kind::Check, m, arg);
      if (b) b->node->checked = *checked;
      return b;
    }
    if (v.contains("icon")) {
      std::string error;
      if (auto icon = read_icon(c, v.at("icon"), error)) {
        auto b = make_node(c, Kind::Icon, m, arg);
        if (b) b->node->icon = std::move(icon);
        return b;
      }
      if (!error.empty()) return unexpected(Json(error));
    }
    if (v.contains("items") && v.at("items").is_array()) {
      // A submenu carries neither accelerator nor handler; clearing them first also keeps
      // make_node from rejecting the entry over them.
      Common sub = m;
      sub.accelerator.reset();
      sub.handler.reset();
      auto b = make_node(c, Kind::Submenu, sub, arg);
      if (!b) return b;
      return build_children(c, v.at("items"), *b, arg);
    }
    // Text alone is enough to get here: {"text": "Open"} gives an enabled item with a generated
    // id.
    return make_node(c, Kind::MenuItem, m, arg);
  }
  return unexpected(Json(reader.wrap(arg, no_form_text())));
}

Expected<Kind, Json> read_kind(CommandContext& c, std::string_view key) {
  auto name = c.args().required<std::string>(key);
  if (!name) return unexpected(Json(name.error()));
  auto kind = kind_from(*name);
  if (!kind)
    return unexpected(Json(c.args().wrap(
        key, "unknown variant `" + *name +
                 "`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, "
                 "`Icon`")));
  return *kind;
}

}  // namespace orvel::menu
