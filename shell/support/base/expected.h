// A small stand-in for std::expected (g++ 12 has it only with -std=c++2b):
// a value, or the error a caller decides about. Errors carry the exact text
// the page sees wherever they reach the page.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvel {

// Reading the value of an error (or the error of a value) is a bug: a fatal stop in every
// build, never an exception that some caller might swallow.
[[noreturn]] inline void bad_expected_access(bool wanted_value) {
  std::fputs(wanted_value ? "fatal: the value of an error result was read\n"
                          : "fatal: the error of a successful result was read\n",
             stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return {std::forward<E>(e)};
}

template <class T, class E = std::string>
class Expected {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Expected> &&
                                              !std::is_same_v<std::decay_t<U>, Unexpected<E>>,
                                          int> = 0>
  Expected(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}  // NOLINT
  template <class G>
  Expected(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u.error)) {}  // NOLINT

  bool has_value() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return *std::get_if<0>(&checked(true)); }
  const T& value() const& { return *std::get_if<0>(&checked(true)); }
  T&& value() && { return std::move(*std::get_if<0>(&checked(true))); }
  E& error() & { return *std::get_if<1>(&checked(false)); }
  const E& error() const& { return *std::get_if<1>(&checked(false)); }
  E&& error() && { return std::move(*std::get_if<1>(&checked(false))); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E>& checked(bool wanted_value) {
    if (has_value() != wanted_value) bad_expected_access(wanted_value);
    return v_;
  }
  const std::variant<T, E>& checked(bool wanted_value) const {
    if (has_value() != wanted_value) bad_expected_access(wanted_value);
    return v_;
  }

  std::variant<T, E> v_;
};

// Success without a value.
struct Ok {};
template <class E = std::string>
using Status = Expected<Ok, E>;

}  // namespace orvel
