// Reading the members of an options record that the page sends ({"baseDir": 8}, a dialog's or
// a menu item's options): every member may be left out, and absent or null means not given. A
// given member is read with its argument reader (ArgTraits), whose text names a value of the
// wrong type. Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "shell/core/args.h"

namespace orvel {

// The member `key` of `object`; nullptr when it is absent or null.
inline const Json* given_member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// The member as T; nothing when it is not given.
template <class T>
Expected<std::optional<T>> optional_member(const Json& object, std::string_view key) {
  const Json* v = given_member(object, key);
  if (v == nullptr) return std::optional<T>{};
  auto value = ArgTraits<T>::from(*v);
  if (!value) return unexpected(std::move(value).error());
  return std::optional<T>{std::move(*value)};
}

// Sets `out` from the member when it is given, and leaves it as it is otherwise.
template <class T>
Status<> read_member(const Json& object, std::string_view key, T& out) {
  auto value = optional_member<T>(object, key);
  if (!value) return unexpected(std::move(value).error());
  if (*value) out = std::move(**value);
  return Ok{};
}
template <class T>
Status<> read_member(const Json& object, std::string_view key, std::optional<T>& out) {
  auto value = optional_member<T>(object, key);
  if (!value) return unexpected(std::move(value).error());
  if (*value) out = std::move(*value);
  return Ok{};
}

}  // namespace orvel
