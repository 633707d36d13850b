// The URL Standard's percent-encode sets (percent-decoding is in shell/support/base).
#include <array>

#include "shell/support/url/url.h"

namespace orvel {
namespace {

// c is a byte value from 0 to 255, held in an int so that the range test works whatever the sign
// of char.
constexpr bool in_set(int c, EncodeSet set) {
  auto any_of = [c](std::string_view chars) {
    return chars.find(static_cast<char>(c)) != chars.npos;
  };
  // Takes in DEL and the bytes of non-ASCII characters as well, so the lists below deal with
  // printable ASCII alone.
  if (c < 0x20 || c > 0x7e) return true;  // the C0 control set is inside every set
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return any_of(" \"<>`");
    case EncodeSet::Query:
      return any_of(" \"#<>");
    case EncodeSet::SpecialQuery:
      return any_of(" \"#<>'");
    case EncodeSet::Path:
      return any_of(" \"#<>?`{}");
    case EncodeSet::Userinfo:
      return any_of(" \"#<>?`{}/:;=@[\\]^|");
    case EncodeSet::Component:
      return any_of(" \"#<>?`{}/:;=@[\\]^|$%&+,");
    case EncodeSet::FormUrlencoded:
      return any_of(" \"#<>?`{}/:;=@[\\]^|$%&+,!'()~");
  }
  return true;
}

// One byte has room for sets numbered 0 to 7; a higher number would need a wider table entry.
constexpr std::uint8_t bit(EncodeSet s) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(s));
}

// Bit n of kTable[c] is set when byte c is in EncodeSet n.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    // The loop ends at FormUrlencoded, so a set numbered above it would get no bits.
    for (int s = 0; s <= static_cast<int>(EncodeSet::FormUrlencoded); ++s) {
      if (in_set(c, static_cast<EncodeSet>(s))) t[c] |= bit(static_cast<EncodeSet>(s));
    }
  }
  return t;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) noexcept { return kTable[c] & bit(set); }

// Copies unencoded runs whole and writes the other bytes as "%XX". '%' is not in the Path set, so
// an existing "%20" passes unchanged there, while Component turns it into "%2520". in must not
// point into out, whose buffer may move as it grows.
void percent_encode_append(std::string& out, std::string_view in, EncodeSet set) {
  const std::uint8_t b = bit(set);
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (!(kTable[c] & b)) continue;
    out.append(in.data() + run, i - run);
    const char enc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
    out.append(enc, 3);
    run = i + 1;
  }
  out.append(in.data() + run, in.size() - run);
}

std::string percent_encode(std::string_view in, EncodeSet set) {
  std::string out;
  // Enough when nothing is encoded; the string grows further otherwise, as an encoded byte takes
  // three.
  out.reserve(in.size());
  percent_encode_append(out, in, set);
  return out;
}

}  // namespace orvel
