/*
 * Reads a MIME type leniently while recording whether the text was also strictly formed.
 * parse_mime_type splits off the type and subtype, then walks the parameters with one cursor, pos,
 * which each round leaves on a ";" or at the end of the text. A slip in a parameter clears
 * well_formed and the walk goes on; a missing "/" or a bad type or subtype gives no result.
 * serialise_mime_type writes the parsed form back as text.
 */
#include "shell/support/base/mime_type.h"

#include <algorithm>

#include "shell/support/base/ascii.h"
#include "shell/support/base/http_token.h"
#include "shell/support/base/trim.h"

namespace orvel {
namespace {

bool is_http_space(char c) { return kHttpWhitespace.find(c) != std::string_view::npos; }

// HTTP quoted-string code points: tab, 0x20-0x7E, 0x80-0xFF.
bool is_quoted_char(char c) {
  // Where char is signed, bytes from 0x80 on are negative and would fail the 0x20 test without the
  // cast.
  const auto u = static_cast<unsigned char>(c);
  return u == '\t' || (u >= 0x20 && u != 0x7F);
}

// Trimming `text` of HTTP white space takes nothing but spaces and tabs (no line end).
bool only_ows_around(std::string_view text) {
  return trim(text, kHttpWhitespace).size() == trim(text, kSpaceTab).size();
}

}  // namespace

std::optional<MimeType> parse_mime_type(std::string_view input) {
  MimeType out;
  out.well_formed = only_ows_around(input);
  const std::string_view s = trim(input, kHttpWhitespace);
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = s.substr(0, slash);
  const std::size_t semi = s.find(';', slash + 1);
  const std::string_view raw_subtype = s.substr(
      slash + 1, semi == std::string_view::npos ? std::string_view::npos : semi - slash - 1);
  const std::string_view subtype = trim(raw_subtype, kHttpWhitespace);
  // The type is not trimmed on its right, so "text /html" fails here, while "text/html ;a=b"
  // passes because the subtype was trimmed.
  if (!is_http_token(type) || !is_http_token(subtype)) return std::nullopt;
  // Only spaces and tabs may follow the subtype, and nothing may come before it.
  if (trim_back(raw_subtype, kSpaceTab) != subtype) out.well_formed = false;
  out.type = ascii_lowercase(type);
  out.subtype = ascii_lowercase(subtype);

  std::size_t pos = semi;
  while (pos != std::string_view::npos && pos < s.size()) {
    ++pos;  // past ';'
    const std::size_t name_start = pos;
    while (pos < s.size() && is_http_space(s[pos])) ++pos;
    if (!only_ows_around(s.substr(name_start, pos - name_start))) out.well_formed = false;
    // The name keeps any space before the "=", so in "a =b" it is "a ", which fails the token test
    // below and drops the parameter.
    std::size_t name_end = pos;
    while (name_end < s.size() && s[name_end] != ';' && s[name_end] != '=') ++name_end;
    std::string name = ascii_lowercase(s.substr(pos, name_end - pos));
    pos = name_end;
    if (pos >= s.size()) {
      // A ";" with nothing after it may end the text; a name without a value may not.
      if (!name.empty()) out.well_formed = false;
      break;
    }
    if (s[pos] == ';') {
      out.well_formed = false;  // a parameter without "=", or an empty one
      continue;
    }
    ++pos;  // past '='
    std::string value;
    if (pos < s.size() && s[pos] == '"') {
      ++pos;
      bool closed = false;
      while (pos < s.size()) {
        const char c = s[pos];
        if (c == '"') {
          ++pos;
          closed = true;
          break;
        }
        if (c == '\\') {
          ++pos;
          if (pos >= s.size()) {
            value.push_back('\\');
            break;
          }
          value.push_back(s[pos++]);
          continue;
        }
        value.push_back(c);
        ++pos;
      }
      // Text between the closing quote and the next ";" is dropped: a="x"y;b=z still yields a as x
      // and b as z, but is not well formed.
      const std::size_t after = pos;
      while (pos < s.size() && s[pos] != ';') ++pos;
      if (!closed || !trim(s.substr(after, pos - after), kSpaceTab).empty()) {
        out.well_formed = false;
      }
    } else {
      const std::size_t end = s.find(';', pos);
      const std::string_view raw =
          s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      // A token right after the "=", then spaces or tabs at most.
      if (!is_http_token(trim_back(raw, kSpaceTab))) out.well_formed = false;
      value = std::string(trim(raw, kHttpWhitespace));
      pos = end;
      // Only an unquoted empty value is dropped here. A quoted one, a="", skips this branch and is
      // kept, since the character test below holds for an empty string.
      if (value.empty()) continue;
    }
    if (!is_http_token(name) || !std::all_of(value.begin(), value.end(), is_quoted_char)) {
      out.well_formed = false;
      continue;
    }
    // The first of a repeated name wins, and the repeat leaves well_formed as it is.
    const bool seen = std::any_of(out.parameters.begin(), out.parameters.end(),
                                  [&](const auto& p) { return p.first == name; });
    if (!seen) out.parameters.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::string serialise_mime_type(const MimeType& mime) {
  std::string out = mime.essence();
  for (const auto& [name, value] : mime.parameters) {
    out.append(";").append(name).append("=");
    // An empty value is not a token, so it is written as "", which the parser keeps.
    if (is_http_token(value)) {
      out.append(value);
      continue;
    }
    out.push_back('"');
    for (char c : value) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

}  // namespace orvel
