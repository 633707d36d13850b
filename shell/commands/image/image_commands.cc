#include "shell/commands/image/image_commands.h"

#include "shell/commands/image/image.h"
#include "shell/commands/main_query.h"
#include "shell/core/shell.h"
#include "shell/support/base/byte_array_json.h"

namespace orvel {
namespace {

std::shared_ptr<HandleTable> table_of(CommandContext& c) {
  return c.shell->webview_handles(c.call.view.id);
}

// Takes the pixels as they are: a short (or long) rgba is stored unchanged and answered back
// unchanged by `rgba`.
CommandResult new_image(CommandContext& c) {
  auto args = c.args();
  auto rgba = args.required<Bytes>("rgba");
  if (!rgba) return fail(std::move(rgba).error());
  auto width = args.required<std::uint32_t>("width");
  if (!width) return fail(std::move(width).error());
  auto height = args.required<std::uint32_t>("height");
  if (!height) return fail(std::move(height).error());
  auto image = std::make_shared<Image>(Image{*width, *height, std::move(*rgba)});
  return Json(table_of(c)->add(std::move(image)));
}

Expected<std::shared_ptr<Image>> image_of(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return unexpected(std::move(rid).error());
  auto image = table_of(c)->get<Image>(*rid);
  if (!image) return unexpected(invalid_rid_text(*rid));
  return image;
}

CommandResult rgba(CommandContext& c) {
  auto image = image_of(c);
  if (!image) return fail(std::move(image).error());
  // The array of numbers written straight from the pixels: a JSON value per pixel byte would
  // take sixteen bytes each before the text is even written.
  c.reply.deliver(ResolvedJson{byte_array_json((*image)->rgba), true});
  return Deferred{};
}

CommandResult size(CommandContext& c) {
  auto image = image_of(c);
  if (!image) return fail(std::move(image).error());
  OrderedJson size;
  size["width"] = (*image)->width;
  size["height"] = (*image)->height;
  return reply_ordered(c, size);
}

// This build decodes no image format; both answer at once without reading their arguments.
CommandResult from_bytes(CommandContext&) {
  return fail(
      "creating an image from encoded bytes needs PNG or ICO decoding, which this build does "
      "not have");
}
CommandResult from_path(CommandContext&) {
  return fail(
      "creating an image from a file needs PNG or ICO decoding, which this build does not "
      "have");
}

}  // namespace

PluginPtr create_image_part() {
  return make_plugin("image", {
                                  {"new", RunMode::Main, new_image},
                                  {"rgba", RunMode::Main, rgba},
                                  {"size", RunMode::Main, size},
                                  {"from_bytes", RunMode::Main, from_bytes},
                                  {"from_path", RunMode::Main, from_path},
                              });
}

}  // namespace orvel
