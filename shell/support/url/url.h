// URL records as web browsers parse them (WHATWG URL Standard): parsing with or
// without a base, the JS URL API's getters and setters, origins, default ports and
// the percent-encode sets. Host names go through IDNA (UTS #46, non-transitional)
// by way of ICU.
//
// A Url keeps its serialisation (href) in one string plus the offsets of its
// components, so every getter except origin() returns a view into it without
// allocating. Urls are plain values: copy, move and compare them freely; they are
// not shared between threads unless the caller synchronises. Parsing may run on
// any thread at once (scratch buffers are per thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/support/base/expected.h"
#include "shell/support/base/percent.h"  // percent_decode

namespace orvel {

// Why parsing failed. to_string() gives the diagnostic name ("EmptyHost"),
// describe() a short human text ("empty host").
enum class UrlError : std::uint8_t {
  EmptyHost,
  IdnaError,
  InvalidPort,
  InvalidIpv4Address,
  InvalidIpv6Address,
  InvalidDomainCharacter,
  RelativeUrlWithoutBase,
  RelativeUrlWithCannotBeABaseBase,
  SetHostOnCannotBeABaseUrl,
  Overflow,
};

std::string_view to_string(UrlError e) noexcept;
std::string_view describe(UrlError e) noexcept;

// The kind of a URL's host.
enum class HostKind : std::uint8_t {
  None,    // no host at all ("mailto:x", "foo:/p")
  Empty,   // the empty host ("file:///p", "foo:///p")
  Domain,  // a domain of a special URL, already IDNA-processed and lower case
  Ipv4,    // serialised as a dotted quad
  Ipv6,    // serialised in brackets, compressed
  Opaque,  // the percent-encoded host of a non-special URL
};

class Url {
 public:
  // The basic URL parser. `base` is used for relative input; without it a
  // relative input fails with RelativeUrlWithoutBase.
  static Expected<Url, UrlError> parse(std::string_view input, const Url* base = nullptr);
  // Parses `input` against the text `base` (which is parsed first).
  static Expected<Url, UrlError> parse(std::string_view input, std::string_view base);
  // True when parse(input, base) would succeed.
  static bool can_parse(std::string_view input, const Url* base = nullptr);

  // Getters: exactly the values of the JS URL API.
  std::string_view href() const noexcept { return s_; }
  std::string_view protocol() const noexcept;  // "https:"
  std::string_view scheme() const noexcept;    // "https"
  std::string_view username() const noexcept;
  std::string_view password() const noexcept;
  std::string_view host() const noexcept;      // hostname plus ":port" when a port is set
  std::string_view hostname() const noexcept;  // "[::1]" for IPv6
  std::string_view port() const noexcept;      // "" when none (the default port is never kept)
  std::string_view pathname() const noexcept;
  std::string_view search() const noexcept;  // "" or "?..." ("" also for an empty query)
  std::string_view hash() const noexcept;    // "" or "#..." ("" also for an empty fragment)

  // The record's own components, telling null from empty.
  std::optional<std::string_view> query() const noexcept;     // without the "?"
  std::optional<std::string_view> fragment() const noexcept;  // without the "#"
  HostKind host_kind() const noexcept { return host_kind_; }
  bool has_host() const noexcept { return host_kind_ != HostKind::None; }
  bool has_credentials() const noexcept;

  // The port, none when absent (a scheme's default port is never stored).
  std::optional<std::uint16_t> port_number() const noexcept { return port_; }
  // The port, else the scheme's default port, else none.
  std::optional<std::uint16_t> port_or_known_default() const noexcept;

  // The ASCII serialisation of the origin: "https://host[:port]", or "null" for an
  // opaque origin (non-special schemes, file, a blob: whose inner URL is not
  // http(s)). Allocates.
  std::string origin() const;
  // True when both origins are tuple origins and equal (opaque origins are never
  // the same). Does not allocate for non-blob URLs.
  bool same_origin(const Url& other) const;

  bool has_opaque_path() const noexcept { return opaque_path_; }
  bool is_special() const noexcept { return special_; }

  // The path of a file URL on this (POSIX) system: the percent-decoded path
  // segments joined with "/". None when the host is neither empty nor "localhost",
  // when the path is opaque, or when a segment decodes to a NUL or a "/". The
  // scheme is not checked.
  std::optional<std::string> to_file_path() const;

  // Setters with the URL Standard's behaviour (the JS URL API's setters).
  // set_href fails like parse() and leaves the URL unchanged then. The others
  // return false when the parser rejected the value and true otherwise, including
  // the cases where the standard ignores a value without an error (a protocol
  // change between special and non-special, a username on a URL without a host).
  // As in the standard, what was set before the rejection stays set: set_host of
  // "h:99999" sets the host "h" and returns false for the port.
  Status<UrlError> set_href(std::string_view value);
  bool set_protocol(std::string_view value);
  bool set_username(std::string_view value);
  bool set_password(std::string_view value);
  bool set_host(std::string_view value);
  bool set_hostname(std::string_view value);
  bool set_port(std::string_view value);
  bool set_pathname(std::string_view value);
  bool set_search(std::string_view value);
  bool set_hash(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.s_ == b.s_; }

 private:
  friend class UrlParser;
  Url() = default;

  std::string s_;  // the serialisation
  // Offsets into s_: s_[0, scheme_end_) is the scheme, s_[scheme_end_] == ':'.
  std::uint32_t scheme_end_ = 0;
  std::uint32_t username_start_ = 0;  // == username_end_ when empty
  std::uint32_t username_end_ = 0;
  std::uint32_t password_start_ = 0;  // after ':', == password_end_ when empty
  std::uint32_t password_end_ = 0;
  std::uint32_t host_start_ = 0;  // == host_end_ when empty or none
  std::uint32_t host_end_ = 0;
  std::uint32_t path_start_ = 0;      // pathname = s_[path_start_, path_end)
  std::uint32_t query_start_ = 0;     // index of '?' or npos_
  std::uint32_t fragment_start_ = 0;  // index of '#' or npos_
  std::optional<std::uint16_t> port_;
  HostKind host_kind_ = HostKind::None;
  bool special_ = false;
  bool opaque_path_ = false;

  static constexpr std::uint32_t npos_ = 0xffffffffu;
};

// The special schemes' default ports ("http" 80, "https" 443, "ws" 80, "wss" 443,
// "ftp" 21); none for "file" and every other scheme. Scheme in lower case.
std::optional<std::uint16_t> default_port_for_scheme(std::string_view scheme) noexcept;
// "ftp", "file", "http", "https", "ws", "wss" (lower case, exact).
bool is_special_scheme(std::string_view scheme) noexcept;

// The URL Standard's percent-encode sets.
enum class EncodeSet : std::uint8_t {
  C0Control,       // C0 controls and bytes above 0x7E
  Fragment,        // C0 + space " < > `
  Query,           // C0 + space " # < >
  SpecialQuery,    // query set + '
  Path,            // query set + ? ^ ` { }
  Userinfo,        // path set + / : ; = @ [ \ ] |
  Component,       // userinfo set + $ % & + ,
  FormUrlencoded,  // component set + ! ' ( ) ~
};

// True when the byte is percent-encoded in `set`.
bool in_encode_set(unsigned char c, EncodeSet set) noexcept;
// Appends `in` to `out`, writing each byte of the set as "%XX" (upper-case hex).
void percent_encode_append(std::string& out, std::string_view in, EncodeSet set);
std::string percent_encode(std::string_view in, EncodeSet set);

// The host parser followed by host serialisation: "EXAMPLE.com" -> "example.com",
// "[0:0::1]" -> "[::1]", "0x7f.1" -> "127.0.0.1"; with `special` false the opaque
// host parser is used.
Expected<std::string, UrlError> canonicalize_host(std::string_view input, bool special);
// UTS #46 ToASCII with the URL Standard's flags (empty result is an error).
Expected<std::string, UrlError> domain_to_ascii(std::string_view domain);

}  // namespace orvel
