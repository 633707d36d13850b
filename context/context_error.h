#pragma once

#include <stdexcept>

namespace orvel::program {

// A failed check while the context is built; its text is the fatal message.
struct ContextError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace orvel::program
