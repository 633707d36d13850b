// Z85 text encoding (ZeroMQ RFC 32): every 4 bytes, read as a big-endian number, become 5
// characters of an 85-character alphabet, most significant digit first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Input length must be a multiple of 4; otherwise nothing.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
// Input length must be a multiple of 5 and every character in the alphabet.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace orvel
