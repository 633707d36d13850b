// What the clipboard commands tell the page when the clipboard fails them, and the HTML form
// that write_html stores.
#pragma once

#include <string>
#include <string_view>

namespace orvel::clipboard {

inline constexpr std::string_view kContentNotAvailable =
    "The clipboard contents were not available in the requested format or the clipboard is "
    "empty.";
inline constexpr std::string_view kConversionFailure =
    "The image or the text that was about the be transferred to/from the clipboard could not be "
    "converted to the appropriate format.";
inline constexpr std::string_view kTextNotWritten =
    "Unknown error while interacting with the clipboard: NSPasteboard#writeObjects: returned "
    "false";
inline constexpr std::string_view kImageNotWritten =
    "Unknown error while interacting with the clipboard: Failed to write the image to the "
    "pasteboard (`writeObjects` returned NO).";

// The HTML document that write_html stores for a fragment.
inline std::string html_document(std::string_view html) {
  std::string out =
      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
      "charset=utf-8\"></head><body>";
  out.append(html);
  out.append("</body></html>");
  return out;
}

}  // namespace orvel::clipboard
