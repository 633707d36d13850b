// The basic URL parser: the URL Standard's state machine, one case per state.
#include "shell/support/url/url_parser.h"

#include <algorithm>
#include <cstddef>

#include "shell/support/base/ascii.h"
#include "shell/support/url/host.h"

namespace orvel {
namespace {

// Turns URL text into a UrlRecord one character at a time, then flattens that record into the
// single string and offsets of a Url. The run() loop keeps a position p, a current state and a
// scratch buffer; a state either consumes input or steps p back so that the next state sees the
// same character again. Setters enter the same machine with an override state, which edits an
// existing record and returns once its component is done. The to_record() function unpacks a Url
// for such an edit, and to_url() rebuilds the string with fresh offsets afterwards. The scratch
// strings are per thread, so concurrent calls on different records do not share them.
constexpr int kEof = -1;

// Takes an int, not a char, so that kEof can be tested like any character and simply fails the
// check.
constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_scheme_char(int c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
bool has_tab_or_newline(std::string_view s) {
  // A branch-free pass for any byte up to '\r' first; URLs rarely hold one.
  bool low = false;
  // Flags any byte up to 13, which covers tab (9), line feed (10) and carriage return (13) but
  // also other control bytes. A hit therefore proves nothing yet, and the second loop makes the
  // exact check.
  for (char c : s) low |= static_cast<unsigned char>(c) <= '\r';
  if (!low) return false;
  for (char c : s) {
    if (is_tab_or_newline(c)) return true;
  }
  return false;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}
// A drive letter counts when it fills the whole rest or is followed by a delimiter: "C:/x" and
// "C|" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// The percent-encoded spellings arrive here intact because "%" is not in the Path encode set, so
// "%2E" in the input is still "%2E" in the buffer.
bool is_single_dot(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
         ascii_iequals(s, "%2e%2e");
}

// The path of a record is kept serialised ("/a/b"); these treat it as a list.
bool has_one_segment(std::string_view path) {
  return !path.empty() && path.find('/', 1) == path.npos;
}
// Returns a view into the argument without the leading slash. For "/C:/x" the search from index 1
// finds the slash at 3, giving substr(1, 2), which is "C:".
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == path.npos ? path.npos : end - 1);
}
void append_segment(std::string& path, std::string_view segment) {
  path.push_back('/');
  path.append(segment);
}
// Drops the last segment: "/a/b" becomes "/a", and "/a" becomes the empty path. A file path that
// consists of just a drive letter, such as "/C:", is left alone so that ".." cannot climb above
// the drive. The resize relies on a non-empty path containing a slash, so this must not be called
// on an opaque path.
void shorten_path(UrlRecord& url) {
  if (url.scheme == "file" && has_one_segment(url.path) &&
      is_normalized_windows_drive_letter(first_segment(url.path))) {
    return;
  }
  if (!url.path.empty()) url.path.resize(url.path.rfind('/'));
}

// Copies the base's user information, host and port. The record marks a missing port with -1,
// whereas Url uses an empty optional.
void copy_authority(const Url& base, UrlRecord& url) {
  url.username.assign(base.username());
  url.password.assign(base.password());
  url.host.assign(base.hostname());
  url.host_kind = base.host_kind();
  url.port = base.port_number() ? *base.port_number() : -1;
}
void copy_query(const Url& base, UrlRecord& url) {
  const auto q = base.query();
  url.has_query = q.has_value();
  url.query.assign(q.value_or(std::string_view{}));
}
void set_empty_query(UrlRecord& url) {
  url.query.clear();
  url.has_query = true;
}
void set_empty_fragment(UrlRecord& url) {
  url.fragment.clear();
  url.has_fragment = true;
}

// Scratch strings survive between calls on a thread so that parsing does not
// allocate once they have grown; an outsized one is released again.
void release_if_large(std::string& s) {
  constexpr std::size_t kKeep = 1 << 16;
  // Swaps with an empty temporary because clear() alone would normally keep the large allocation
  // for the life of the thread.
  if (s.capacity() > kKeep) std::string().swap(s);
}

}  // namespace

// Resets each component to its absent state. The parser appends to username, password, path, query
// and fragment, so leftovers from an earlier parse would end up in the new URL.
void UrlRecord::clear() {
  scheme.clear();
  username.clear();
  password.clear();
  host.clear();
  path.clear();
  query.clear();
  fragment.clear();
  port = -1;
  host_kind = HostKind::None;
  special = opaque_path = has_query = has_fragment = false;
}

// Without an override, the record is cleared and filled from scratch. With one, the record must
// already hold the URL being edited, and a component that the chosen state appends to, such as
// path or query, must have been emptied by the caller. On an error the record keeps whatever was
// written up to that point.
Status<UrlError> UrlParser::run(std::string_view raw, const Url* base, UrlRecord& url,
                                ParseState override) {
  thread_local std::string cleaned;
  thread_local std::string buffer;
  thread_local std::string host_out;
  struct Release {
    ~Release() {
      release_if_large(cleaned);
      release_if_large(buffer);
      release_if_large(host_out);
    }
  } release;

  const bool has_override = override != ParseState::None;
  std::string_view input = raw;
  // Trimming of leading and trailing control characters and spaces applies to whole URLs; a
  // setter's value keeps them. Tabs and newlines are removed in both cases, below.
  if (!has_override) {
    url.clear();
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
      input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
      input.remove_suffix(1);
    }
  }
  if (has_tab_or_newline(input)) {
    cleaned.clear();
    for (char c : input) {
      if (!is_tab_or_newline(c)) cleaned.push_back(c);
    }
    input = cleaned;
  }

  ParseState state = has_override ? override : ParseState::SchemeStart;
  // An earlier call that returned early, for example with an error, can leave text in this
  // per-thread buffer.
  buffer.clear();
  bool inside_brackets = false;
  const auto n = static_cast<std::ptrdiff_t>(input.size());
  // Looks at the character after p, not at p itself, and is false at the end of the input.
  auto remaining_starts_with = [&](std::ptrdiff_t p, char ch) {
    return p + 1 < n && input[p + 1] == ch;
  };

  for (std::ptrdiff_t p = 0;; ++p) {
    // The unsigned char cast keeps bytes above 0x7F positive, so byte 0xFF cannot be mistaken for
    // kEof.
    const int c = p < n ? static_cast<unsigned char>(input[p]) : kEof;
    switch (state) {
      case ParseState::None:
      case ParseState::SchemeStart:
        if (is_alpha(c)) {
          buffer.push_back(ascii_lower(static_cast<char>(c)));
          state = ParseState::Scheme;
        } else if (!has_override) {
          state = ParseState::NoScheme;
          --p;
        } else {
          return unexpected(UrlError::RelativeUrlWithoutBase);
        }
        break;

      case ParseState::Scheme:
        if (is_scheme_char(c)) {
          std::ptrdiff_t q = p + 1;
          while (q < n && is_scheme_char(static_cast<unsigned char>(input[q]))) ++q;
          append_ascii_lower(buffer, input.substr(p, q - p));
          p = q - 1;
        } else if (c == ':') {
          if (has_override) {
            // These three checks turn a protocol change into a silent no-op: when it would cross
            // between special and non-special, when a URL with credentials or a port would become
            // a file URL, and when a file URL with an empty host would get another scheme.
            if (url.special != is_special_scheme(buffer)) return Ok{};
            if ((url.has_credentials() || url.port != -1) && buffer == "file") return Ok{};
            if (url.scheme == "file" && url.host_kind == HostKind::Empty) return Ok{};
          }
          url.scheme = buffer;
          url.special = is_special_scheme(url.scheme);
          if (has_override) {
            if (url.port != -1 && default_port_for_scheme(url.scheme) == url.port) url.port = -1;
            return Ok{};
          }
          buffer.clear();
          if (url.scheme == "file") {
            // A file URL skips the authority states because it has its own rules for slashes,
            // drive letters and hosts. Two different special schemes never resolve against each
            // other, so the next branch requires the base to have the same scheme.
            state = ParseState::File;
          } else if (url.special && base != nullptr && base->scheme() == url.scheme) {
            state = ParseState::SpecialRelativeOrAuthority;
          } else if (url.special) {
            state = ParseState::SpecialAuthoritySlashes;
          } else if (remaining_starts_with(p, '/')) {
            state = ParseState::PathOrAuthority;
            ++p;
          } else {
            url.path.clear();
            url.opaque_path = true;
            state = ParseState::OpaquePath;
          }
        } else if (!has_override) {
          // What looked like a scheme was not one, as in "a/b" or "a". The input is read again
          // from its start: p becomes -1 and the loop's increment brings it to 0.
          buffer.clear();
          state = ParseState::NoScheme;
          p = -1;
        } else {
          return unexpected(UrlError::RelativeUrlWithoutBase);
        }
        break;

      case ParseState::NoScheme:
        if (base == nullptr) return unexpected(UrlError::RelativeUrlWithoutBase);
        if (base->has_opaque_path()) {
          // A base such as "mailto:x" has no path hierarchy to resolve against, so just a fragment
          // can be applied to it. The "#" is consumed here, and the base's path and query are
          // carried over.
          if (c != '#') return unexpected(UrlError::RelativeUrlWithCannotBeABaseBase);
          url.scheme.assign(base->scheme());
          url.special = base->is_special();
          url.path.assign(base->pathname());
          url.opaque_path = true;
          copy_query(*base, url);
          set_empty_fragment(url);
          state = ParseState::Fragment;
        } else if (base->scheme() != "file") {
          state = ParseState::Relative;
          --p;
        } else {
          state = ParseState::File;
          --p;
        }
        break;

      case ParseState::SpecialRelativeOrAuthority:
        if (c == '/' && remaining_starts_with(p, '/')) {
          state = ParseState::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = ParseState::Relative;
          --p;
        }
        break;

      case ParseState::PathOrAuthority:
        if (c == '/') {
          state = ParseState::Authority;
        } else {
          state = ParseState::Path;
          --p;
        }
        break;

      case ParseState::Relative:
        // The base is non-null here: NoScheme fails without one, and SpecialRelativeOrAuthority is
        // entered just when a base with the same scheme exists.
        url.scheme.assign(base->scheme());
        url.special = base->is_special();
        if (c == '/' || (url.special && c == '\\')) {
          state = ParseState::RelativeSlash;
        } else {
          copy_authority(*base, url);
          url.path.assign(base->pathname());
          copy_query(*base, url);
          if (c == '?') {
            set_empty_query(url);
            state = ParseState::Query;
          } else if (c == '#') {
            set_empty_fragment(url);
            state = ParseState::Fragment;
          } else if (c != kEof) {
            // The input brings its own path, so the base's query no longer applies and its last
            // segment is removed. With base path "/a/b" and input "c", the path shrinks to "/a"
            // and the Path state then appends "/c".
            url.query.clear();
            url.has_query = false;
            shorten_path(url);
            state = ParseState::Path;
            --p;
          }
        }
        break;

      case ParseState::RelativeSlash:
        if (url.special && (c == '/' || c == '\\')) {
          state = ParseState::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = ParseState::Authority;
        } else {
          // A single leading slash keeps the base's authority but none of its path, which is still
          // empty in the record at this point.
          copy_authority(*base, url);
          state = ParseState::Path;
          --p;
        }
        break;

      case ParseState::SpecialAuthoritySlashes:
        state = ParseState::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining_starts_with(p, '/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case ParseState::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = ParseState::Authority;
          --p;
        }
        break;

      case ParseState::Authority: {
        // The authority runs to the first "/", "?", "#" (or "\" when special);
        // everything before its last "@" is user information, split at the first ":".
        std::ptrdiff_t end = p;
        while (end < n) {
          const char e = input[end];
          if (e == '/' || e == '?' || e == '#' || (url.special && e == '\\')) break;
          ++end;
        }
        const std::string_view authority = input.substr(p, end - p);
        // Taking the last "@" means earlier ones belong to the user information and get encoded:
        // "a@b@h" gives the username "a%40b" and the host "h".
        const std::size_t at = authority.rfind('@');
        if (at != authority.npos) {
          const std::string_view userinfo = authority.substr(0, at);
          const std::size_t colon = userinfo.find(':');
          percent_encode_append(url.username, userinfo.substr(0, colon), EncodeSet::Userinfo);
          if (colon != userinfo.npos) {
            percent_encode_append(url.password, userinfo.substr(colon + 1), EncodeSet::Userinfo);
          }
          if (at + 1 == authority.size()) return unexpected(UrlError::EmptyHost);
          // Moves p to the first host character, and the step back below offsets the loop's
          // increment. For "u@h" starting at p, at is 1, so p advances by 2, to the "h".
          p += static_cast<std::ptrdiff_t>(at) + 1;
        }
        state = ParseState::Host;
        --p;
        break;
      }

      case ParseState::Host:
      case ParseState::Hostname:
        // The host of a file URL follows different rules, such as allowing an empty host, so a
        // setter is redirected with the same character still to be read.
        if (has_override && url.scheme == "file") {
          --p;
          state = ParseState::FileHost;
        } else if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return unexpected(UrlError::EmptyHost);
          auto kind = url_detail::parse_host(buffer, !url.special, host_out);
          if (!kind) return unexpected(kind.error());
          // Swapping hands over the new host without copying it and leaves the old string's
          // storage for the next call.
          url.host.swap(host_out);
          url.host_kind = *kind;
          buffer.clear();
          // The hostname setter takes the host in front of a ":" and ignores the rest.
          if (override == ParseState::Hostname) return Ok{};
          state = ParseState::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special && c == '\\')) {
          --p;
          if (url.special && buffer.empty()) return unexpected(UrlError::EmptyHost);
          // An empty host cannot carry credentials or a port, so a setter that would produce this
          // combination leaves the host as it was.
          if (has_override && buffer.empty() && (url.has_credentials() || url.port != -1)) {
            return Ok{};
          }
          auto kind = url_detail::parse_host(buffer, !url.special, host_out);
          if (!kind) return unexpected(kind.error());
          url.host.swap(host_out);
          url.host_kind = *kind;
          buffer.clear();
          state = ParseState::PathStart;
          if (has_override) return Ok{};
        } else {
          // Take the run of host characters up to the next ":" outside brackets or
          // the end of the authority.
          std::ptrdiff_t q = p;
          for (; q < n; ++q) {
            const char e = input[q];
            if (e == '/' || e == '?' || e == '#' || (url.special && e == '\\')) break;
            if (e == ':' && !inside_brackets) break;
            // Colons inside brackets belong to the address. In "[::1]:80" the flag is set at "["
            // and cleared at "]", so the run stops at the colon before 80.
            if (e == '[') inside_brackets = true;
            if (e == ']') inside_brackets = false;
          }
          buffer.append(input.data() + p, static_cast<std::size_t>(q - p));
          p = q - 1;
        }
        break;

      case ParseState::Port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special && c == '\\') ||
                   has_override) {
          if (!buffer.empty()) {
            std::int64_t port = 0;
            for (char d : buffer) {
              port = port * 10 + (d - '0');
              // Checking after each digit keeps the value small however long the input is, so the
              // accumulator cannot overflow. Leading zeros are harmless: "00080" yields 80.
              if (port > 65535) return unexpected(UrlError::InvalidPort);
            }
            url.port =
                default_port_for_scheme(url.scheme) == port ? -1 : static_cast<std::int32_t>(port);
            buffer.clear();
            if (has_override) return Ok{};
          }
          // A setter reaches this when no digit preceded the stop character: "abc" is rejected,
          // whereas "8080abc" has already stored 8080 and returned.
          if (has_override) return unexpected(UrlError::InvalidPort);
          state = ParseState::PathStart;
          --p;
        } else {
          return unexpected(UrlError::InvalidPort);
        }
        break;

      case ParseState::File:
        url.scheme = "file";
        url.special = true;
        url.host.clear();
        url.host_kind = HostKind::Empty;
        if (c == '/' || c == '\\') {
          state = ParseState::FileSlash;
        } else if (base != nullptr && base->scheme() == "file") {
          url.host.assign(base->hostname());
          url.host_kind = base->host_kind();
          url.path.assign(base->pathname());
          copy_query(*base, url);
          if (c == '?') {
            set_empty_query(url);
            state = ParseState::Query;
          } else if (c == '#') {
            set_empty_fragment(url);
            state = ParseState::Fragment;
          } else if (c != kEof) {
            url.query.clear();
            url.has_query = false;
            // Relative input replaces the last segment of the base path, but input that starts
            // with a drive letter names a new root and discards the whole base path.
            if (!starts_with_windows_drive_letter(input.substr(p))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = ParseState::Path;
            --p;
          }
        } else {
          state = ParseState::Path;
          --p;
        }
        break;

      case ParseState::FileSlash:
        if (c == '/' || c == '\\') {
          state = ParseState::FileHost;
        } else {
          if (base != nullptr && base->scheme() == "file") {
            url.host.assign(base->hostname());
            url.host_kind = base->host_kind();
            const std::string_view base_first = first_segment(base->pathname());
            if (!starts_with_windows_drive_letter(input.substr(p)) &&
                is_normalized_windows_drive_letter(base_first)) {
              append_segment(url.path, base_first);
            }
          }
          state = ParseState::Path;
          --p;
        }
        break;

      case ParseState::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (!has_override && is_windows_drive_letter(buffer)) {
            // The drive letter stays in the buffer and becomes the first segment.
            state = ParseState::Path;
          } else if (buffer.empty()) {
            url.host.clear();
            url.host_kind = HostKind::Empty;
            if (has_override) return Ok{};
            state = ParseState::PathStart;
          } else {
            auto kind = url_detail::parse_host(buffer, !url.special, host_out);
            if (!kind) return unexpected(kind.error());
            if (host_out == "localhost") {
              host_out.clear();
              kind = HostKind::Empty;
            }
            url.host.swap(host_out);
            url.host_kind = *kind;
            if (has_override) return Ok{};
            buffer.clear();
            state = ParseState::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case ParseState::PathStart:
        if (url.special) {
          state = ParseState::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!has_override && c == '?') {
          set_empty_query(url);
          state = ParseState::Query;
        } else if (!has_override && c == '#') {
          set_empty_fragment(url);
          state = ParseState::Fragment;
        } else if (c != kEof) {
          state = ParseState::Path;
          if (c != '/') --p;
        } else if (has_override && url.host_kind == HostKind::None) {
          append_segment(url.path, "");
        }
        break;

      case ParseState::Path: {
        auto ends_segment = [&](int ch) {
          // In a setter "?" and "#" do not end the path; they fall into the character run and are
          // percent-encoded by the Path set.
          return ch == kEof || ch == '/' || (url.special && ch == '\\') ||
                 (!has_override && (ch == '?' || ch == '#'));
        };
        if (ends_segment(c)) {
          const bool slash = c == '/' || (url.special && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path(url);
            // A dot segment at the end still denotes a directory, so an empty segment keeps the
            // trailing slash: "/a/b/.." shortens to "/a" and becomes "/a/". When a slash follows,
            // the next segment supplies it instead.
            if (!slash) append_segment(url.path, "");
          } else if (is_single_dot(buffer)) {
            if (!slash) append_segment(url.path, "");
          } else {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              // Stores "C|" as "C:", the normalised form that shorten_path() and the FileSlash
              // state look for. It applies just to the first segment of a file path.
              buffer[1] = ':';
            }
            append_segment(url.path, buffer);
          }
          buffer.clear();
          if (c == '?') {
            set_empty_query(url);
            state = ParseState::Query;
          } else if (c == '#') {
            set_empty_fragment(url);
            state = ParseState::Fragment;
          }
        } else {
          std::ptrdiff_t q = p;
          while (q < n && !ends_segment(static_cast<unsigned char>(input[q]))) ++q;
          percent_encode_append(buffer, input.substr(p, q - p), EncodeSet::Path);
          p = q - 1;
        }
        break;
      }

      case ParseState::OpaquePath:
        if (c == '?') {
          set_empty_query(url);
          state = ParseState::Query;
        } else if (c == '#') {
          set_empty_fragment(url);
          state = ParseState::Fragment;
        } else if (c != kEof) {
          std::ptrdiff_t q = p;
          while (q < n && input[q] != '?' && input[q] != '#') ++q;
          percent_encode_append(url.path, input.substr(p, q - p), EncodeSet::C0Control);
          p = q - 1;
        }
        break;

      case ParseState::Query:
        // In the search setter "#" is data and gets encoded by the query set, while in a full
        // parse it starts the fragment.
        if (!has_override && c == '#') {
          set_empty_fragment(url);
          state = ParseState::Fragment;
        } else if (c != kEof) {
          std::ptrdiff_t q = p;
          while (q < n && (has_override || input[q] != '#')) ++q;
          percent_encode_append(url.query, input.substr(p, q - p),
                                url.special ? EncodeSet::SpecialQuery : EncodeSet::Query);
          p = q - 1;
        }
        break;

      case ParseState::Fragment:
        if (c != kEof) {
          percent_encode_append(url.fragment, input.substr(p), EncodeSet::Fragment);
          p = n - 1;
        }
        break;
    }
    // Tested after the switch, so the state current at the end of the input gets to handle kEof. A
    // state that steps p back at the end keeps the loop running, and its successor then sees kEof
    // too.
    if (p >= n) break;
  }
  return Ok{};
}

// Appends the components in order and records each offset as the string grows, so the order of
// these statements defines the layout the getters depend on.
Expected<Url, UrlError> UrlParser::to_url(const UrlRecord& r) {
  Url u;
  std::string& s = u.s_;
  // The extra 16 covers the separators and the port: at most "://", ":", "@", ":65535", "?" and
  // "#", which is 13 characters.
  s.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
            r.path.size() + r.query.size() + r.fragment.size() + 16);
  auto at = [&s] { return static_cast<std::uint32_t>(s.size()); };
  s += r.scheme;
  u.scheme_end_ = at();
  s += ':';
  if (r.host_kind != HostKind::None) {
    s += "//";
    u.username_start_ = at();
    s += r.username;
    u.username_end_ = at();
    // The colon is written before password_start_ is taken, so neither the username nor the
    // password view includes it.
    if (!r.password.empty()) s += ':';
    u.password_start_ = at();
    s += r.password;
    u.password_end_ = at();
    if (r.has_credentials()) s += '@';
    u.host_start_ = at();
    s += r.host;
    u.host_end_ = at();
    if (r.port != -1) {
      s += ':';
      s += std::to_string(r.port);
      u.port_ = static_cast<std::uint16_t>(r.port);
    }
  } else {
    u.username_start_ = u.username_end_ = u.password_start_ = u.password_end_ = at();
    u.host_start_ = u.host_end_ = at();
    // A path whose first segment is empty must not read as an authority.
    if (!r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') s += "/.";
  }
  // Taken after any "/." prefix, so pathname() leaves the prefix out and a round trip through
  // to_record() does not accumulate it.
  u.path_start_ = at();
  s += r.path;
  u.query_start_ = Url::npos_;
  if (r.has_query) {
    u.query_start_ = at();
    s += '?';
    s += r.query;
  }
  u.fragment_start_ = Url::npos_;
  if (r.has_fragment) {
    u.fragment_start_ = at();
    s += '#';
    s += r.fragment;
  }
  // The offsets are 32-bit and the top value is reserved for npos_. Offsets cut short by an
  // oversized string do not matter, since that Url is discarded here.
  if (s.size() >= Url::npos_) return unexpected(UrlError::Overflow);
  u.host_kind_ = r.host_kind;
  u.special_ = r.special;
  u.opaque_path_ = r.opaque_path;
  return u;
}

// The inverse of to_url(), used to edit a Url through the state machine. It overwrites each field,
// so the record needs no clear() first, and the flags keep a null query or fragment distinct from
// an empty one.
void UrlParser::to_record(const Url& u, UrlRecord& r) {
  r.scheme.assign(u.scheme());
  r.special = u.special_;
  r.username.assign(u.username());
  r.password.assign(u.password());
  r.host.assign(u.hostname());
  r.host_kind = u.host_kind_;
  r.port = u.port_ ? *u.port_ : -1;
  r.path.assign(u.pathname());
  r.opaque_path = u.opaque_path_;
  const auto q = u.query();
  r.has_query = q.has_value();
  r.query.assign(q.value_or(std::string_view{}));
  const auto f = u.fragment();
  r.has_fragment = f.has_value();
  r.fragment.assign(f.value_or(std::string_view{}));
}

}  // namespace orvel
