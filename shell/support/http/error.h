// Errors of the HTTP client as values. Their display text is the kind, followed by
// " for url (<url>)" when the error carries the URL of the request it belongs to; the cause
// behind the kind is kept for diagnostics but never shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::http {

enum class ErrorKind : std::uint8_t {
  Builder,   // "builder error": the request could not be built (bad URL, bad scheme, ...)
  Request,   // "error sending request": address, connection, TLS, protocol
  Body,      // "request or response body error"
  Decode,    // "error decoding response body": reading the body failed
  Redirect,  // "error following redirect"
  Upgrade,   // "error upgrading connection"
  NoMemory,  // the whole-body buffer could not be reserved; the cause is shown
  Canceled,  // "Request canceled": the caller fired the request's cancel signal
};

struct HttpError {
  ErrorKind kind = ErrorKind::Request;
  std::optional<std::string> url;  // the URL as text, when the error belongs to one
  std::string cause;               // why, for logs and tests; shown only for NoMemory

  std::string to_string() const;
};

std::string_view kind_text(ErrorKind kind) noexcept;

}  // namespace orvel::http
