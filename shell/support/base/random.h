// Random bytes from the kernel's generator. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/support/base/expected.h"

namespace orvel {

// Fills `out` whole from getrandom(2), waiting until the generator is seeded and reading again
// after an interruption or a short read; the errno when the system refuses.
Expected<Ok, int> fill_random(std::span<std::uint8_t> out);

}  // namespace orvel
