/*
 * Ends the process on a broken invariant or a failed allocation, and replaces the global operator
 * new and delete with malloc and free. Panics build their report on the heap and exit with 101,
 * while a failed allocation reports without the heap and aborts. Per-thread state holds the name
 * for reports and decides whether a failed allocation throws instead.
 */
#include "shell/core/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace orvel {
namespace {
thread_local std::string t_name;
// A count rather than a flag, so that scopes can nest: leaving an inner one keeps the outer in
// force.
thread_local int t_alloc_failure_allowed = 0;

void write_all(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
}  // namespace

void set_thread_name(std::string name) { t_name = std::move(name); }

const std::string& thread_name() {
  // Never destroyed: a task may panic while the process ends.
  static const std::string* const unnamed = new std::string("<unnamed>");
  return t_name.empty() ? *unnamed : t_name;
}

void report_panic(std::string_view message, const SourceLocation& where) {
  std::string text = "thread '" + thread_name() + "' panicked at " + where.file_name() + ":" +
                     std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n";
  text.append(message);
  text += "\n";
  write_all(text);
}

void panic(std::string_view message, SourceLocation where) {
  report_panic(message, where);
  std::_Exit(101);
}

AllocationFailureAllowed::AllocationFailureAllowed() { ++t_alloc_failure_allowed; }
AllocationFailureAllowed::~AllocationFailureAllowed() { --t_alloc_failure_allowed; }

// Called by the program's operator new when malloc fails.
[[noreturn]] void allocation_failed(std::size_t size);
void allocation_failed(std::size_t size) {
  if (t_alloc_failure_allowed > 0) throw std::bad_alloc();
  // The heap has just failed, so the message is built on the stack and written without stdio; a
  // std::string could end up here again.
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "memory allocation of %zu bytes failed\n", size);
  if (n > 0) (void)!::write(2, buf, static_cast<std::size_t>(n));
  std::abort();
}

}  // namespace orvel

// The program's allocator: malloc, with the failure report above.
void* operator new(std::size_t size) {
  // malloc(0) may return null, which would be taken for a failure.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  orvel::allocation_failed(size);
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms hand null to the caller and never reach allocation_failed.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
