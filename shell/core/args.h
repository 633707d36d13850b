// The argument reader every command uses: named arguments read from the call's JSON object in
// the order the command declares them, with the exact error texts the page sees.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shell/core/command.h"

namespace orvel {

// "invalid type: null, expected a string" and its kin, for a value that does not fit.
std::string json_type_error(const Json& found, std::string_view expected);
// How an unexpected value is named in type errors: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const Json& value);

template <class T>
struct ArgTraits;  // defined below for the supported types

struct CommandContext;  // shell/core/command_list.h

// An argument type whose reader needs the running command (its web view, the shell) declares
// `static Expected<T> from(const Json&, const CommandContext&)` instead of the one-argument form.
template <class T>
concept ContextArg = requires(const Json& v, const CommandContext& c) {
  ArgTraits<T>::from(v, c);
};

class ArgReader {
 public:
  // command: the command name as the handler sees it (for plugins the part after "|").
  // context: the running command, for argument types that need it; may be null.
  ArgReader(const CommandCall& call, std::string_view command,
            const CommandContext* context = nullptr)
      : call_(call), command_(command), context_(context) {}

  // A required argument.
  template <class T>
  Expected<T> required(std::string_view key) const {
    auto v = lookup(key);
    if (!v) return unexpected(std::move(v).error());
    if (*v == nullptr) return unexpected(missing(key));
    return convert<T>(**v, key);
  }

  // An optional argument: absent or null gives nothing.
  template <class T>
  Expected<std::optional<T>> optional(std::string_view key) const {
    auto v = lookup(key);
    if (!v) return unexpected(std::move(v).error());
    if (*v == nullptr || (*v)->is_null()) return std::optional<T>{};
    auto c = convert<T>(**v, key);
    if (!c) return unexpected(std::move(c).error());
    return std::optional<T>{std::move(*c)};
  }

  // The whole JSON body (for commands that take it as it is).
  const CommandCall& call() const { return call_; }
  std::string wrap(std::string_view key, std::string_view detail) const;

 private:
  // The member, nullptr when absent; an error for a raw-bytes body.
  Expected<const Json*> lookup(std::string_view key) const;
  std::string missing(std::string_view key) const;

  template <class T>
  Expected<T> convert(const Json& v, std::string_view key) const {
    auto r = read<T>(v);
    if (!r) return unexpected(wrap(key, r.error()));
    return std::move(*r);
  }
  template <class T>
  Expected<T> read(const Json& v) const {
    if constexpr (ContextArg<T>) {
      if (context_ == nullptr)
        return unexpected(std::string("this argument needs a running command"));
      return ArgTraits<T>::from(v, *context_);
    } else {
      return ArgTraits<T>::from(v);
    }
  }

  const CommandCall& call_;
  std::string_view command_;
  const CommandContext* context_;
};

template <>
struct ArgTraits<std::string> {
  static Expected<std::string> from(const Json& v) {
    if (!v.is_string()) return unexpected(json_type_error(v, "a string"));
    return v.get<std::string>();
  }
};
template <>
struct ArgTraits<bool> {
  static Expected<bool> from(const Json& v) {
    if (!v.is_boolean()) return unexpected(json_type_error(v, "a boolean"));
    return v.get<bool>();
  }
};
template <>
struct ArgTraits<double> {
  static Expected<double> from(const Json& v) {
    if (!v.is_number()) return unexpected(json_type_error(v, "f64"));
    return v.get<double>();
  }
};
template <>
struct ArgTraits<Json> {
  static Expected<Json> from(const Json& v) { return v; }
};

// Unsigned and signed integers, with the name of their type in errors ("u32", "i64", ...).
Expected<std::uint64_t> json_to_unsigned(const Json& v, std::string_view type_name,
                                         std::uint64_t max);
Expected<std::int64_t> json_to_signed(const Json& v, std::string_view type_name, std::int64_t min,
                                      std::int64_t max);

#define ORVEL_INT_ARG(T, NAME)                                                                     \
  template <>                                                                                      \
  struct ArgTraits<T> {                                                                            \
    static Expected<T> from(const Json& v) {                                                       \
      if constexpr (std::is_unsigned_v<T>) {                                                       \
        auto r = json_to_unsigned(v, NAME, std::numeric_limits<T>::max());                         \
        if (!r) return unexpected(std::move(r).error());                                           \
        return static_cast<T>(*r);                                                                 \
      } else {                                                                                     \
        auto r =                                                                                   \
            json_to_signed(v, NAME, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()); \
        if (!r) return unexpected(std::move(r).error());                                           \
        return static_cast<T>(*r);                                                                 \
      }                                                                                            \
    }                                                                                              \
  };
ORVEL_INT_ARG(std::uint8_t, "u8")
ORVEL_INT_ARG(std::uint16_t, "u16")
ORVEL_INT_ARG(std::uint32_t, "u32")
ORVEL_INT_ARG(std::uint64_t, "u64")
ORVEL_INT_ARG(std::int32_t, "i32")
ORVEL_INT_ARG(std::int64_t, "i64")
#undef ORVEL_INT_ARG

template <class T>
struct ArgTraits<std::vector<T>> {
  static Expected<std::vector<T>> from(const Json& v) {
    if (!v.is_array()) return unexpected(json_type_error(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto r = ArgTraits<T>::from(e);
      if (!r) return unexpected(std::move(r).error());
      out.push_back(std::move(*r));
    }
    return out;
  }
};

}  // namespace orvel
