// Hosts: domains (through IDNA), IPv4 and IPv6 addresses, opaque hosts.
#include "shell/support/url/host.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "shell/support/base/ascii.h"
#include "shell/support/base/percent.h"
#include "shell/support/base/utf8.h"

namespace orvel::url_detail {
namespace {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Forbidden host code points; forbidden domain code points add C0 controls, % and DEL.
constexpr bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
constexpr bool is_forbidden_domain(unsigned char c) {
  return is_forbidden_host(c) || c <= 0x1f || c == '%' || c == 0x7f;
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    // char may be signed, in which case bytes from 0x80 up would compare as negative without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// True when a label of `domain` starts with "xn--" in any case.
bool has_punycode_label(std::string_view domain) {
  std::size_t start = 0;
  for (;;) {
    // Near the end substr yields fewer than four characters, which simply do not match. After a
    // trailing dot, start equals the size, which substr still accepts.
    if (ascii_iequals(domain.substr(start, 4), "xn--")) return true;
    const std::size_t dot = domain.find('.', start);
    if (dot == domain.npos) return false;
    start = dot + 1;
  }
}

// UTS #46 processing as the URL Standard sets it: CheckBidi, CheckJoiners, non-transitional;
// UseSTD3ASCIIRules off (the host parser checks the forbidden code points itself). Opened once
// and never closed: it is immutable, every parsing thread shares it, and none may find it gone
// while the process exits.
const UIDNA* uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    // A failed open is remembered as null for the rest of the process, and uts46_to_ascii then
    // refuses the names it is given.
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return idna;
}

// What ICU reports but the URL Standard does not check: hyphen placement (CheckHyphens off)
// and label and name lengths (VerifyDnsLength off, which also allows empty labels).
constexpr std::uint32_t kUncheckedErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// UTS #46 ToASCII of the UTF-8 `domain`, appended to `out`. False on any error checked.
bool uts46_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  // ICU takes 32-bit signed lengths. The bound keeps the first capacity below, twice the size plus
  // 16, inside that range.
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return false;
  const std::size_t begin = out.size();
  // Punycode rarely makes a name longer than twice its UTF-8 form; ICU says when it does.
  std::size_t capacity = domain.size() * 2 + 16;
  for (;;) {
    out.resize(begin + capacity);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = uidna_nameToASCII_UTF8(
        idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data() + begin,
        static_cast<std::int32_t>(capacity), &info, &status);
    // On overflow ICU returns the length it needs, so the next round has enough room. Requiring
    // that length to exceed the capacity means a repeat has a larger buffer than before.
    if (status == U_BUFFER_OVERFLOW_ERROR && static_cast<std::size_t>(length) > capacity) {
      capacity = static_cast<std::size_t>(length);
      continue;
    }
    // Besides a hard failure in status, ICU reports what is wrong with the name in info.errors;
    // bits outside the unchecked ones reject it. Shrinking back to begin leaves the caller's
    // earlier text as it was.
    if (U_FAILURE(status) || (info.errors & ~kUncheckedErrors) != 0) {
      out.resize(begin);
      return false;
    }
    out.resize(begin + static_cast<std::size_t>(length));
    return true;
  }
}

// The IPv4 number parser: decimal, octal ("0" prefix) or hex ("0x" prefix).
// Returns -1 on failure; values above 2^32 are clamped (they are invalid anyway).
std::int64_t parse_ipv4_number(std::string_view s) {
  if (s.empty()) return -1;
  int radix = 10;
  // The prefix is removed before the digits are read, so "0x" alone leaves nothing and counts as
  // 0. A lone "0" is too short for either prefix and is read as decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::int64_t v = 0;
  for (char c : s) {
    int d;
    if (radix == 16) {
      if (!is_ascii_hex(c)) return -1;
      d = hex_digit_value(c);
    } else {
      // An octal number holding 8 or 9, such as "08", fails here instead of being read as decimal.
      if (!is_ascii_digit(c) || c - '0' >= radix) return -1;
      d = c - '0';
    }
    v = v * radix + d;
    // Holding v at 2^33 keeps v * radix + d far from overflowing 64 bits however long the text is.
    // The held value is still above the largest limit in parse_ipv4, 2^32, so it is rejected
    // there.
    if (v > (std::int64_t{1} << 33)) v = std::int64_t{1} << 33;
  }
  return v;
}

// True when the last label is a number, so that the host must be an IPv4 address.
bool ends_in_number(std::string_view s) {
  // One trailing dot is ignored, here and in parse_ipv4: "1.2.3.4." is still an address.
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  const std::size_t dot = s.rfind('.');
  const std::string_view last = dot == s.npos ? s : s.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_ascii_digit(c);
  // Digits alone decide, whether or not they form a valid number: "a.09" is sent to parse_ipv4 and
  // fails there, and is not accepted as a domain.
  if (digits) return true;
  if (last.size() < 2 || last[0] != '0' || (last[1] != 'x' && last[1] != 'X')) return false;
  for (char c : last.substr(2)) {
    if (!is_ascii_hex(c)) return false;
  }
  return true;
}

Status<UrlError> parse_ipv4(std::string_view s, std::string& out) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::array<std::int64_t, 4> numbers{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t dot = s.find('.');
    // Reached with four numbers stored when a fifth part follows; the array has no room for it.
    if (count == 4) return unexpected(UrlError::InvalidIpv4Address);
    const std::int64_t n = parse_ipv4_number(s.substr(0, dot));
    if (n < 0) return unexpected(UrlError::InvalidIpv4Address);
    numbers[count++] = n;
    if (dot == s.npos) break;
    s.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return unexpected(UrlError::InvalidIpv4Address);
  }
  const std::int64_t last = numbers[count - 1];
  // The limit follows the number of parts: 2^32 for one part, 2^24 for two, 2^16 for three and 2^8
  // for four.
  if (last >= (std::int64_t{1} << (8 * (5 - count)))) {
    return unexpected(UrlError::InvalidIpv4Address);
  }
  std::uint32_t address = static_cast<std::uint32_t>(last);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    address += static_cast<std::uint32_t>(numbers[i]) << (8 * (3 - i));
  }
  out.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift != 0) out.push_back('.');
  }
  return Ok{};
}

// Takes the text between the brackets and writes the address with its brackets. piece is the index
// of the next 16-bit piece to fill; compress is the index just after the zero piece that "::"
// stands for, or -1 while none was seen.
Status<UrlError> parse_ipv6(std::string_view s, std::string& out) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = s.size();
  auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };
  const auto fail = unexpected(UrlError::InvalidIpv6Address);
  if (at(p) == ':') {
    // A leading colon is valid as half of "::" and nothing else.
    if (at(p + 1) != ':' || n < 2) return fail;
    p += 2;
    compress = ++piece;
  }
  while (p < n) {
    if (piece == 8) return fail;
    // The colon after a piece is consumed below, so a colon found here is the second one of "::".
    // It may occur once, since two would leave the length of the gaps undecided.
    if (s[p] == ':') {
      if (compress != -1) return fail;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && p < n && is_ascii_hex(s[p])) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(s[p]));
      ++p;
      ++length;
    }
    if (p < n && s[p] == '.') {
      if (length == 0) return fail;
      // The digits were read as hex but belong to a dotted IPv4 tail, so the position goes back to
      // read them again as decimal.
      p -= static_cast<std::size_t>(length);
      // The IPv4 tail fills two pieces, so it has to start at piece 6 or earlier.
      if (piece > 6) return fail;
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (s[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail;
          }
        }
        if (p >= n || !is_ascii_digit(s[p])) return fail;
        while (p < n && is_ascii_digit(s[p])) {
          const int number = s[p] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A second digit after a 0 is refused: "01" is not allowed here, unlike in parse_ipv4,
            // where it is octal.
            return fail;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return fail;
          ++p;
        }
        // Two decimal numbers make one piece: 192.168 becomes 0xc0 * 0x100 + 0xa8 = 0xc0a8. The
        // index therefore moves on after the second and the fourth number.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail;
      break;
    }
    if (p < n && s[p] == ':') {
      ++p;
      // A single colon at the end, as in "1:2:", has no piece after it. For "1::" the second colon
      // is still to come, so it passes.
      if (p >= n) return fail;
    } else if (p < n) {
      return fail;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // The pieces read after "::" move to the end, and zeros take their place. For "1::2" piece is
    // 3 and compress is 2, so one swap exchanges address[2] with address[7].
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail;
  }

  // Serialise, compressing the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // best_len starts at 1, so a single zero piece is not compressed; the strict comparison keeps
    // the first of two equally long runs.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  out.assign(1, '[');
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // A piece before the run has already written its colon, so one more completes the "::"; at
      // the start both are needed.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (v >> shift) & 15;
      // Leading zeros are skipped, but the last digit is written regardless, so a zero piece gives
      // "0" and 0x00a0 gives "a0".
      if (d != 0 || started || shift == 0) {
        out.push_back(kHex[d]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return Ok{};
}

}  // namespace

Status<UrlError> domain_to_ascii(std::string_view domain, std::string& out) {
  // The result is appended, so whether it is empty is judged against this starting length.
  const std::size_t begin = out.size();
  // An ASCII name with an "xn--" label still goes through ICU, as its punycode has to be decoded
  // and checked.
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    // ASCII without punycode: UTS #46 would only lower-case it.
    append_ascii_lower(out, domain);
  } else if (!is_utf8(domain) || !uts46_to_ascii(domain, out)) {
    // Bytes that are not UTF-8 decode to U+FFFD, which UTS #46 disallows.
    return unexpected(UrlError::IdnaError);
  }
  // Apart from empty input, a name made of characters UTS #46 drops, such as a soft hyphen, ends
  // up here.
  if (out.size() == begin) return unexpected(UrlError::IdnaError);
  return Ok{};
}

// The steps are ordered: brackets are looked at first, then the opaque case, then percent-decoding
// and IDNA, and the checks on the result come last. After a failure out may hold partial text, so
// it counts only when a kind is returned.
Expected<HostKind, UrlError> parse_host(std::string_view input, bool not_special,
                                        std::string& out) {
  out.clear();
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return unexpected(UrlError::InvalidIpv6Address);
    auto r = parse_ipv6(input.substr(1, input.size() - 2), out);
    if (!r) return unexpected(r.error());
    return HostKind::Ipv6;
  }
  if (not_special) {
    // Opaque hosts are neither decoded nor lower-cased, and '%' is allowed in them. A tab is
    // refused here, while a control such as 0x01 passes and is written as "%01".
    for (char c : input) {
      if (is_forbidden_host(static_cast<unsigned char>(c))) {
        return unexpected(UrlError::InvalidDomainCharacter);
      }
    }
    percent_encode_append(out, input, EncodeSet::C0Control);
    return out.empty() ? HostKind::Empty : HostKind::Opaque;
  }
  if (input.empty()) return unexpected(UrlError::EmptyHost);
  if (input.find('%') != input.npos) {
    auto r = domain_to_ascii(percent_decode(input), out);
    if (!r) return unexpected(r.error());
  } else {
    auto r = domain_to_ascii(input, out);
    if (!r) return unexpected(r.error());
  }
  // Checked on the converted name, since decoding can produce a forbidden character: "a%2Fb" has
  // become "a/b" by now and is refused.
  for (char c : out) {
    if (is_forbidden_domain(static_cast<unsigned char>(c))) {
      return unexpected(UrlError::InvalidDomainCharacter);
    }
  }
  // Tested after the mapping too, so that full-width digits, which UTS #46 turns into ASCII ones,
  // are recognised as an address.
  if (ends_in_number(out)) {
    const std::string domain = out;
    auto r = parse_ipv4(domain, out);
    if (!r) return unexpected(r.error());
    return HostKind::Ipv4;
  }
  return HostKind::Domain;
}

}  // namespace orvel::url_detail

namespace orvel {

Expected<std::string, UrlError> canonicalize_host(std::string_view input, bool special) {
  std::string out;
  auto kind = url_detail::parse_host(input, !special, out);
  if (!kind) return unexpected(kind.error());
  return out;
}

// Does the name conversion alone: unlike canonicalize_host it does not percent-decode, look for
// forbidden characters or recognise IPv4 addresses.
Expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
  std::string out;
  auto r = url_detail::domain_to_ascii(domain, out);
  if (!r) return unexpected(r.error());
  return out;
}

}  // namespace orvel
