// Fatal stops: the panic report on standard error and exit code 101.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/source_location.h"

namespace orvel {

// The name the panic report gives the current thread ("main" for the main thread). Linux keeps
// only 15 bytes of a thread's system name, so the full name is kept here.
void set_thread_name(std::string name);
const std::string& thread_name();

// Writes "thread '<name>' panicked at <file>:<line>:<column>:" and the message, then exits the
// process with code 101 without running any clean-up.
[[noreturn]] void panic(std::string_view message, SourceLocation where = SourceLocation::current());

// Writes the panic report as above but returns: for a thread whose end the caller handles.
void report_panic(std::string_view message, const SourceLocation& where);

// A failed allocation: the program's operator new (fatal.cc) writes "memory allocation of N
// bytes failed" and aborts. Code that can handle a failed allocation itself opens an
// AllocationFailureAllowed scope; inside it, on the same thread, operator new throws
// std::bad_alloc instead.
struct AllocationFailureAllowed {
  AllocationFailureAllowed();
  ~AllocationFailureAllowed();
  AllocationFailureAllowed(const AllocationFailureAllowed&) = delete;
  AllocationFailureAllowed& operator=(const AllocationFailureAllowed&) = delete;
};

}  // namespace orvel
