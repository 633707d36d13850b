// MIME types ("text/html; charset=utf-8") read as the MIME Sniffing standard parses them, and
// written back in its serialised form. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

struct MimeType {
  std::string type;     // lower case
  std::string subtype;  // lower case
  // Names lower case, values as given (quotes and escapes removed); the first of each name, in
  // the order given.
  std::vector<std::pair<std::string, std::string>> parameters;
  // The text is an HTTP media type to the letter, with nothing the lenient reading passes over:
  // token "/" token *( OWS ";" OWS token "=" ( token / quoted-string ) ) [ OWS ";" ] OWS, where
  // OWS is spaces and tabs. Parameters with the same name are allowed.
  bool well_formed = false;

  // "type/subtype".
  std::string essence() const { return type + "/" + subtype; }
};

// Parses a MIME type. Leading and trailing HTTP white space (space, tab, CR, LF) is ignored, and
// so is a parameter that does not parse (no "=", an empty or invalid name or value); nothing
// when the type or subtype is not an HTTP token.
std::optional<MimeType> parse_mime_type(std::string_view text);

// The serialised form: "type/subtype", then ";name=value" for each parameter, the value quoted
// (with "\" before '"' and "\") unless it is a token.
std::string serialise_mime_type(const MimeType& mime);

}  // namespace orvel
