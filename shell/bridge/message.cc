#include "shell/bridge/message.h"

#include <array>
#include <limits>

#include "shell/bridge/json_reader.h"
#include "shell/bridge/text.h"
#include "shell/core/args.h"

namespace orvel::bridge {
namespace {

constexpr std::string_view kKeyMember = "__ORVEL_INVOKE_KEY__";
constexpr std::array<std::string_view, 6> kMembers = {"cmd",     "callback", "error",
                                                      "payload", "options",  kKeyMember};
constexpr std::array<std::string_view, 2> kOptionMembers = {"headers", "customProtocolIpcBlocked"};
constexpr std::string_view kWhitespace = " \t\n\r";

std::string missing(std::string_view member) {
  return "missing field `" + std::string(member) + "`";
}

Expected<std::string> string_member(const Json& v) {
  if (!v.is_string()) return unexpected(json_type_error(v, "a string"));
  return v.get<std::string>();
}

Expected<CallbackId> id_member(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<Json::number_unsigned_t>();
    if (n <= std::numeric_limits<CallbackId>::max()) return static_cast<CallbackId>(n);
    return unexpected("invalid value: integer `" + std::to_string(n) + "`, expected u32");
  }
  if (v.is_number_integer())
    return unexpected("invalid value: integer `" + std::to_string(v.get<Json::number_integer_t>()) +
                      "`, expected u32");
  return unexpected(json_type_error(v, "u32"));
}

Status<> read_options(const Json& options, Headers* headers) {
  if (options.is_null()) return Ok{};
  if (!options.is_object()) return unexpected(json_type_error(options, "struct Options"));
  if (auto blocked = options.find("customProtocolIpcBlocked");
      blocked != options.end() && !blocked->is_null() && !blocked->is_boolean())
    return unexpected(json_type_error(*blocked, "a boolean"));
  auto list = options.find("headers");
  if (list == options.end() || list->is_null()) return Ok{};
  if (!list->is_object()) return unexpected(json_type_error(*list, "a header map"));
  for (const auto& [name, value] : list->items()) {
    if (!value.is_string()) return unexpected(json_type_error(value, "a string"));
    const auto& text = value.get_ref<const std::string&>();
    if (!is_http_token(name) || !is_http_header_value(text))
      return unexpected("invalid header `" + name + "` `" + text + "`");
    headers->emplace(name, text);
  }
  return Ok{};
}

// The members in table order, each null when absent.
Expected<std::array<Json*, 6>> members(Json& root) {
  std::array<Json*, 6> m{};
  if (root.is_array()) {
    if (root.size() != m.size())
      return unexpected("invalid length " + std::to_string(root.size()) +
                        ", expected an array of 6 elements");
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = &root[i];
    return m;
  }
  if (!root.is_object()) return unexpected(json_type_error(root, "struct Message"));
  for (std::size_t i = 0; i < m.size(); ++i) {
    auto it = root.find(kMembers[i]);
    if (it != root.end()) m[i] = &*it;
  }
  return m;
}

}  // namespace

Expected<ParsedCall> read_message(std::string_view text) {
  JsonReadOptions options;
  options.top_unique = kMembers;
  options.nested_key = "options";
  options.nested_index = 4;
  options.nested_unique = kOptionMembers;
  auto root = read_json(text, options);
  if (!root) return unexpected(std::move(root).error());
  auto m = members(*root);
  if (!m) return unexpected(std::move(m).error());
  const auto& [cmd, callback, error, payload, opts, key] = *m;

  ParsedCall call;
  if (cmd == nullptr) return unexpected(missing("cmd"));
  auto command = string_member(*cmd);
  if (!command) return unexpected(std::move(command).error());
  call.command = std::move(command).value();
  if (callback == nullptr) return unexpected(missing("callback"));
  auto ok = id_member(*callback);
  if (!ok) return unexpected(std::move(ok).error());
  call.ok = *ok;
  if (error == nullptr) return unexpected(missing("error"));
  auto err = id_member(*error);
  if (!err) return unexpected(std::move(err).error());
  call.err = *err;
  if (payload == nullptr) return unexpected(missing("payload"));
  if (opts != nullptr) {
    if (auto st = read_options(*opts, &call.headers); !st) return unexpected(std::move(st).error());
  }
  if (key == nullptr) return unexpected(missing(kKeyMember));
  auto launch_key = string_member(*key);
  if (!launch_key) return unexpected(std::move(launch_key).error());
  call.launch_key = std::move(launch_key).value();
  // The payload is the last thing read, so it can be moved out of the value.
  call.body = std::move(*payload);
  return call;
}

std::string script_value(std::string_view json_text) {
  const std::size_t n = json_text.size();
  if (n <= kPlainReplyLimit || (json_text.front() != '{' && json_text.front() != '['))
    return std::string(json_text);
  std::size_t escapes = 0;
  for (char c : json_text)
    if (c == '\'' || c == '\\' || c == '\n' || c == '\r') ++escapes;
  const std::size_t form = n + escapes + 14;  // JSON.parse(' ... ')
  if (form >= kParseFormLimit) return std::string(json_text);
  std::string out;
  out.reserve(form);
  out += "JSON.parse('";
  for (char c : json_text) {
    switch (c) {
      case '\'':
      case '\\':
        out += '\\';
        out += c;
        break;
      // Raw line breaks can only be white space between tokens here; a string literal may not
      // hold them, so they travel as escapes and JSON.parse sees the same white space.
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  out += "')";
  return out;
}

std::string reply_script(const Answer& answer, CallbackId ok, CallbackId err) {
  CallbackId id = ok;
  std::string value;
  if (const auto* json = std::get_if<ResolvedJson>(&answer)) {
    std::string_view text = json->text;
    const auto first = text.find_first_not_of(kWhitespace);
    text = first == std::string_view::npos
               ? std::string_view{}
               : text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
    if (auto st = check_json(text); !st) {
      id = err;
      value = dump_json(Json(st.error()));
    } else {
      value = script_value(text);
    }
  } else if (const auto* bytes = std::get_if<ResolvedBytes>(&answer)) {
    std::string array;
    array.reserve(bytes->bytes.size() * 4 + 2);
    array += '[';
    for (std::size_t i = 0; i < bytes->bytes.size(); ++i) {
      if (i != 0) array += ',';
      const unsigned b = bytes->bytes[i];
      if (b >= 100) array += static_cast<char>('0' + b / 100);
      if (b >= 10) array += static_cast<char>('0' + b / 10 % 10);
      array += static_cast<char>('0' + b % 10);
    }
    array += ']';
    value = script_value(array);
  } else {
    id = err;
    value = script_value(dump_json(std::get<Rejected>(answer).value));
  }
  std::string script = "window.__ORVEL_INTERNALS__.runCallback(";
  script += std::to_string(id);
  script += ", ";
  script += value;
  script += ')';
  return script;
}

std::string console_error_script(std::string_view text) {
  return "console.error(" + dump_json(Json(std::string(text))) + ")";
}

}  // namespace orvel::bridge
