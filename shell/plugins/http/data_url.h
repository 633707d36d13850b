// data: URLs, answered without the network: the URL Standard's data: URL processing (media
// type, percent-decoded payload, forgiving base64) and the MIME type serialisation of the
// result. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel::http_plugin {

enum class DataUrlError {
  Malformed,    // "failed to process data url"
  Undecodable,  // "failed to decode data url into bytes"
};

std::string_view data_url_error_text(DataUrlError e) noexcept;

struct DataUrl {
  std::string media_type;  // serialised: "text/plain;charset=US-ASCII" when none is usable
  std::vector<std::uint8_t> body;
};

// `href`: the serialised URL (its fragment, if any, is dropped here).
Expected<DataUrl, DataUrlError> process_data_url(std::string_view href);

// Forgiving base64 (white space removed, padding optional); none when the text is not base64.
Expected<std::vector<std::uint8_t>, DataUrlError> forgiving_base64(std::string_view text);

// Parses and serialises a MIME type ("Text/HTML; Charset=\"x\"" -> "text/html;charset=x");
// none when it is not one.
Expected<std::string, DataUrlError> serialise_mime_type(std::string_view text);

}  // namespace orvel::http_plugin
