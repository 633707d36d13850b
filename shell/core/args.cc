/*
 * Turns JSON values into checked integers and finds named arguments in a call's body, wording each
 * failure for the page. The reader's templates call lookup first, then convert the value, and pass
 * a conversion error through wrap, which adds the key and the command.
 */
#include "shell/core/args.h"

#include <cmath>
#include <string>

namespace orvel {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: {
      // Shortest form that reads back, as the JSON writer prints it.
      std::string text = Json(value.get<double>()).dump();
      return "floating point `" + text + "`";
    }
    case Json::value_t::string:
      // Bytes that are not UTF-8 show as U+FFFD rather than stop the description.
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
    case Json::value_t::binary:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::discarded:
      break;
  }
  // Reached only for a discarded value, the one kind that leaves the switch without returning.
  return "unit";
}

std::string json_type_error(const Json& found, std::string_view expected) {
  std::string text = "invalid type: " + describe_json_value(found) + ", expected ";
  text.append(expected);
  return text;
}

Expected<std::uint64_t> json_to_unsigned(const Json& v, std::string_view type_name,
                                         std::uint64_t max) {
  // A value can fail in two ways. For a maximum of 255, both 300 and -1 are integers and drop
  // through to "invalid value", while 1.5 or a string is an "invalid type".
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    auto n = v.get<std::uint64_t>();
    if (n <= max) return n;
  } else if (!v.is_number_integer()) {
    return unexpected(json_type_error(v, type_name));
  }
  std::string text = "invalid value: " + describe_json_value(v) + ", expected ";
  text.append(type_name);
  return unexpected(std::move(text));
}

Expected<std::int64_t> json_to_signed(const Json& v, std::string_view type_name, std::int64_t min,
                                      std::int64_t max) {
  // is_number_integer is also true for unsigned storage, so that case is excluded here and handled
  // below.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    auto n = v.get<std::int64_t>();
    if (n >= min && n <= max) return n;
  } else if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    // Compared as unsigned, so a number above the signed range is refused before the cast could
    // wrap it. This path does not look at min and converts max, so min must not be above zero nor
    // max below it.
    if (n <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(n);
  } else {
    return unexpected(json_type_error(v, type_name));
  }
  std::string text = "invalid value: " + describe_json_value(v) + ", expected ";
  text.append(type_name);
  return unexpected(std::move(text));
}

std::string ArgReader::wrap(std::string_view key, std::string_view detail) const {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command_).append("`: ").append(detail);
  return text;
}

std::string ArgReader::missing(std::string_view key) const {
  std::string detail = "command ";
  detail.append(command_).append(" missing required key ").append(key);
  return wrap(key, detail);
}

Expected<const Json*> ArgReader::lookup(std::string_view key) const {
  const Json* body = std::get_if<Json>(&call_.body);
  if (body == nullptr) {
    std::string detail = "command ";
    detail.append(command_)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return unexpected(wrap(key, detail));
  }
  // A body that is an array or a plain value counts as having no members, so a required argument
  // is reported as missing.
  if (!body->is_object()) return static_cast<const Json*>(nullptr);
  auto it = body->find(key);
  if (it == body->end()) return static_cast<const Json*>(nullptr);
  // Points into the call's own body and is valid only as long as that is. A member holding null
  // still gives a pointer here: optional treats it as absent, required tries to convert it.
  return &*it;
}

}  // namespace orvel
