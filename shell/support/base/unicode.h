// Unicode character properties, from ICU: one source of them for every part of the program.
// Pure functions; any thread. A value that is no code point (a surrogate, beyond U+10FFFF) has
// none of them.
#pragma once

#include <cstdint>

namespace orvel {

// ID_Start and ID_Continue (Unicode Standard Annex #31): what may begin and continue an
// identifier.
bool is_id_start(std::uint32_t cp);
bool is_id_continue(std::uint32_t cp);
// The Alphabetic property.
bool is_alphabetic(std::uint32_t cp);
// A number of any kind: the general categories Nd, Nl and No.
bool is_numeric(std::uint32_t cp);

}  // namespace orvel
