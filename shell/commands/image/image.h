// Images the page holds by handle: uncompressed 8-bit RGBA pixels with their size, kept in the
// calling web view's handle table. The clipboard and menu commands take the same arguments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "shell/core/args.h"
#include "shell/core/command.h"
#include "shell/core/handle_table.h"

namespace orvel {

// The pixels exactly as the page gave them: rgba is not checked against width x height x 4,
// so readers must not assume that length.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
};

// The forms in which the page passes an image: the rid of an image, its pixels with their
// size, an array of bytes (encoded image data) or a file path. Only the first two can be used
// here.
struct RgbaData {
  Bytes rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct EncodedBytes {
  Bytes bytes;
};
struct ImagePath {
  std::string path;
};
using ImageArgument = std::variant<Rid, RgbaData, EncodedBytes, ImagePath>;

template <>
struct ArgTraits<ImageArgument> {
  static Expected<ImageArgument> from(const Json& v);
};

// The image an argument names: the one under the rid in `table` (an absent rid, or one of
// another kind, is "The resource id {rid} is invalid."), or a new one from the pixels;
// encoded bytes and paths are refused ("expected RGBA image data, found raw bytes" / "... a
// file path"). Any thread.
Expected<std::shared_ptr<const Image>> image_from_argument(const ImageArgument& argument,
                                                           const HandleTable& table);

}  // namespace orvel
