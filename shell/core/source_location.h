// A call site, taken by a default argument: what std::source_location gives, in a form that both
// compilers the tree is built with accept (clang 14 cannot build libstdc++ 12's
// std::source_location::current()).
#pragma once

#if !defined(__clang__)
#include <source_location>
#endif

namespace orvel {

class SourceLocation {
 public:
  // The caller's file, line and column when used as a default argument (also through another
  // function's default argument).
#if defined(__clang__)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) noexcept {
    return SourceLocation(file, line, column);
  }
#else
  // g++ 12 has no __builtin_COLUMN.
  static constexpr SourceLocation current(
      std::source_location where = std::source_location::current()) noexcept {
    return SourceLocation(where.file_name(), where.line(), where.column());
  }
#endif

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line, unsigned column) noexcept
      : file_(file), line_(line), column_(column) {}

  const char* file_;
  unsigned line_;
  unsigned column_;
};

}  // namespace orvel
