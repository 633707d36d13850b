/*
 * Turns a page's image argument into shared pixels in two steps. ArgTraits picks the variant from
 * the JSON type alone, and image_from_argument then visits it, looking up a rid or building an
 * image. Encoded bytes and paths parse successfully and are refused only in the second step, so
 * their error differs from that of a malformed argument.
 */
#include "shell/commands/image/image.h"

namespace orvel {
namespace {

constexpr std::string_view kNoForm =
    "data did not match any variant of untagged enum ImageArgument";

std::optional<RgbaData> rgba_data(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto rgba = v.find("rgba");
  auto width = v.find("width");
  auto height = v.find("height");
  // All three members must be present; others are ignored.
  if (rgba == v.end() || width == v.end() || height == v.end()) return std::nullopt;
  auto bytes = ArgTraits<Bytes>::from(*rgba);
  auto w = ArgTraits<std::uint32_t>::from(*width);
  auto h = ArgTraits<std::uint32_t>::from(*height);
  if (!bytes || !w || !h) return std::nullopt;
  return RgbaData{std::move(*bytes), *w, *h};
}

}  // namespace

Expected<ImageArgument> ArgTraits<ImageArgument>::from(const Json& v) {
  if (v.is_number()) {
    auto rid = ArgTraits<Rid>::from(v);
    // A failed conversion falls through to kNoForm, dropping its own error text, as do null and
    // booleans, which match no branch.
    if (rid) return ImageArgument(*rid);
  } else if (v.is_object()) {
    if (auto data = rgba_data(v)) return ImageArgument(std::move(*data));
  } else if (v.is_array()) {
    auto bytes = ArgTraits<Bytes>::from(v);
    if (bytes) return ImageArgument(EncodedBytes{std::move(*bytes)});
  } else if (v.is_string()) {
    return ImageArgument(ImagePath{v.get<std::string>()});
  }
  return unexpected(std::string(kNoForm));
}

Expected<std::shared_ptr<const Image>> image_from_argument(const ImageArgument& argument,
                                                           const HandleTable& table) {
  using Result = Expected<std::shared_ptr<const Image>>;
  struct Visit {
    const HandleTable& table;
    Result operator()(Rid rid) const {
      auto image = table.get<Image>(rid);
      if (!image) return unexpected(invalid_rid_text(rid));
      // Shares the table's image, adding const, without copying pixels.
      return std::shared_ptr<const Image>(std::move(image));
    }
    Result operator()(const RgbaData& d) const {
      return std::shared_ptr<const Image>(
          std::make_shared<Image>(Image{d.width, d.height, d.rgba}));
    }
    Result operator()(const EncodedBytes&) const {
      return unexpected(std::string("expected RGBA image data, found raw bytes"));
    }
    Result operator()(const ImagePath&) const {
      return unexpected(std::string("expected RGBA image data, found a file path"));
    }
  };
  return std::visit(Visit{table}, argument);
}

}  // namespace orvel
