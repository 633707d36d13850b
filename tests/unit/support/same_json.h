// Whether two JSON values are the same all the way down, types of numbers included:
// operator== takes 0 and 0u, and 0.0 and -0.0, as equal; here they differ. NaN equals NaN.
// For checking that two readers of one text give the same value.
#pragma once

#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>

namespace orvel::test {

inline bool same_json(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_json(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      auto other = b.find(key);
      if (other == b.end() || !same_json(value, *other)) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return std::signbit(x) == std::signbit(y) && (x == y || (std::isnan(x) && std::isnan(y)));
  }
  return a == b;
}

}  // namespace orvel::test
