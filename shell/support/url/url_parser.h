// The basic URL parser's state machine over a URL record (internal to orvel_url).
// Parsing fills a record; Url keeps only the record's serialisation and offsets,
// and the setters turn a Url back into a record, run the parser with a state
// override and serialise the result again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/support/url/url.h"

namespace orvel {

// A URL record in the URL Standard's terms. The path is kept serialised: an
// opaque path as is, a list path as "/" + segments joined by "/" (so "" is the
// empty list and "/" the list holding one empty segment).
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;  // serialised; meaningful unless host_kind is None
  std::string path;
  std::string query;
  std::string fragment;
  std::int32_t port = -1;  // -1: null
  HostKind host_kind = HostKind::None;
  bool special = false;
  bool opaque_path = false;
  bool has_query = false;
  bool has_fragment = false;

  void clear();
  bool has_credentials() const { return !username.empty() || !password.empty(); }
  bool cannot_have_credentials_or_port() const {
    return host_kind == HostKind::None || host_kind == HostKind::Empty || scheme == "file";
  }
};

enum class ParseState : std::uint8_t {
  None,
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

class UrlParser {
 public:
  // Runs the basic URL parser over `input` into `url`. With `override` None,
  // `url` is reset first and the input is trimmed. Returns an error on failure
  // (then `url` is left in an unspecified state) and Ok when the parser finished
  // or returned early.
  static Status<UrlError> run(std::string_view input, const Url* base, UrlRecord& url,
                              ParseState override);

  // Serialises a record into a Url.
  static Expected<Url, UrlError> to_url(const UrlRecord& r);
  // Splits a Url into a record.
  static void to_record(const Url& u, UrlRecord& r);
};

}  // namespace orvel
