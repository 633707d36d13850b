/*
 * Splits a data: URL at its first comma into a media type and a payload, and decodes the payload
 * to bytes. process_data_url cuts the fragment, strips a final base64 marker from the type and
 * sends the payload through forgiving_base64 when the marker was there. A missing scheme or comma
 * and undecodable base64 are failures, but an unusable media type just falls back to the default
 * one.
 */
#include "shell/plugins/http/data_url.h"

#include <optional>
#include <utility>

#include "shell/support/base/ascii.h"
#include "shell/support/base/mime_type.h"
#include "shell/support/base/trim.h"
#include "shell/support/url/url.h"

namespace orvel::http_plugin {
namespace {

bool ascii_space(char c) { return kAsciiWhitespace.find(c) != std::string_view::npos; }

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The payload after the comma is made of bytes; a MIME type parser sees them as Latin-1 code
// points. Our URLs are ASCII after serialisation, so bytes and code points agree.

}  // namespace

std::string_view data_url_error_text(DataUrlError e) noexcept {
  return e == DataUrlError::Malformed ? "failed to process data url"
                                      : "failed to decode data url into bytes";
}

Expected<std::vector<std::uint8_t>, DataUrlError> forgiving_base64(std::string_view text) {
  std::string data;
  data.reserve(text.size());
  for (char c : text) {
    if (!ascii_space(c)) data.push_back(c);
  }
  // Padding is dropped at a full multiple of four: QQ== becomes QQ, while QQ= keeps its sign and
  // fails in base64_value.
  if (data.size() % 4 == 0) {
    if (data.size() >= 2 && data.ends_with("==")) {
      data.resize(data.size() - 2);
    } else if (!data.empty() && data.back() == '=') {
      data.pop_back();
    }
  }
  // One character over holds six bits, too few for a byte.
  if (data.size() % 4 == 1) return unexpected(DataUrlError::Undecodable);
  std::vector<std::uint8_t> out;
  out.reserve(data.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : data) {
    int v = base64_value(c);
    if (v < 0) return unexpected(DataUrlError::Undecodable);
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits == 24) {
      out.push_back(static_cast<std::uint8_t>(buffer >> 16));
      out.push_back(static_cast<std::uint8_t>(buffer >> 8));
      out.push_back(static_cast<std::uint8_t>(buffer));
      buffer = 0;
      bits = 0;
    }
  }
  // Leftover bits short of a whole byte are dropped: QQ is 16 and 16, so the buffer is 1040, and
  // 1040 >> 4 gives 65, the letter A.
  if (bits == 12) {
    out.push_back(static_cast<std::uint8_t>(buffer >> 4));
  } else if (bits == 18) {
    out.push_back(static_cast<std::uint8_t>(buffer >> 10));
    out.push_back(static_cast<std::uint8_t>(buffer >> 2));
  }
  return out;
}

Expected<std::string, DataUrlError> serialise_mime_type(std::string_view input) {
  const auto mime = parse_mime_type(input);
  if (!mime) return unexpected(DataUrlError::Malformed);
  return orvel::serialise_mime_type(*mime);
}

Expected<DataUrl, DataUrlError> process_data_url(std::string_view href) {
  std::string_view input = href;
  // The fragment goes first, so a comma inside it is not taken for the separator.
  if (std::size_t hash = input.find('#'); hash != std::string_view::npos) {
    input = input.substr(0, hash);
  }
  if (input.size() < 5 || ascii_lowercase(input.substr(0, 5)) != "data:") {
    return unexpected(DataUrlError::Malformed);
  }
  input.remove_prefix(5);
  std::size_t comma = input.find(',');
  if (comma == std::string_view::npos) return unexpected(DataUrlError::Malformed);
  std::string mime(trim(input.substr(0, comma), kAsciiWhitespace));
  // Decoded before base64, so padding escaped as %3D counts as padding.
  std::string body_text = percent_decode(input.substr(comma + 1));

  DataUrl out;
  bool base64 = false;
  // ";base64" at the end, with spaces allowed between ';' and the word.
  if (mime.size() >= 6 && ascii_lowercase(mime.substr(mime.size() - 6)) == "base64") {
    std::size_t i = mime.size() - 6;
    while (i > 0 && mime[i - 1] == ' ') --i;
    // Without the semicolon the word is part of the type: in data:base64,QQ the body is the two
    // letters themselves.
    if (i > 0 && mime[i - 1] == ';') {
      base64 = true;
      mime.resize(i - 1);
      while (!mime.empty() && ascii_space(mime.back())) mime.pop_back();
    }
  }
  if (base64) {
    auto decoded = forgiving_base64(body_text);
    if (!decoded) return unexpected(decoded.error());
    out.body = std::move(*decoded);
  } else {
    out.body.assign(body_text.begin(), body_text.end());
  }
  // A type of just ;charset=utf-8 becomes text/plain;charset=utf-8, which keeps the parameter.
  if (!mime.empty() && mime.front() == ';') mime.insert(0, "text/plain");
  auto serialised = serialise_mime_type(mime);
  out.media_type = serialised ? std::move(*serialised) : "text/plain;charset=US-ASCII";
  return out;
}

}  // namespace orvel::http_plugin
