#include "shell/support/http/error.h"

namespace orvel::http {

std::string_view kind_text(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::Builder:
      return "builder error";
    case ErrorKind::Request:
      return "error sending request";
    case ErrorKind::Body:
      return "request or response body error";
    case ErrorKind::Decode:
      return "error decoding response body";
    case ErrorKind::Redirect:
      return "error following redirect";
    case ErrorKind::Upgrade:
      return "error upgrading connection";
    case ErrorKind::NoMemory:
      return "not enough memory for the response body";
    case ErrorKind::Canceled:
      return "Request canceled";
  }
  return "error sending request";
}

std::string HttpError::to_string() const {
  std::string text(kind_text(kind));
  if (kind == ErrorKind::NoMemory && !cause.empty()) text.append(" (").append(cause).append(")");
  if (url) text.append(" for url (").append(*url).append(")");
  return text;
}

}  // namespace orvel::http
