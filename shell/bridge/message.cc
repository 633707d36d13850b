/*
 * Turns the page's message text into a ParsedCall, and an Answer into the script text that settles
 * the page's callback. Reading parses the text, brings the object form and the array form to the
 * same six slots, then checks the slots in a fixed order and returns the first failure. Writing
 * picks the callback id from the kind of answer, then the form of the value by its size. The size
 * computed for the value both reserves the buffer and tells which form to append, so the two must
 * stay in agreement.
 */
#include "shell/bridge/message.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "shell/bridge/json_reader.h"
#include "shell/bridge/text.h"
#include "shell/core/args.h"
#include "shell/platform/page_batch.h"
#include "shell/support/base/byte_array_json.h"
#include "shell/support/base/trim.h"
#include "shell/support/json_parse_form/json_parse_form.h"

namespace orvel::bridge {
namespace {

constexpr std::string_view kKeyMember = "__ORVEL_INVOKE_KEY__";
// The order is part of the format: it gives the positions in the array form, the slots filled by
// members() and the names bound in read_message. "options" is element 4, which nested_index
// repeats.
constexpr std::array<std::string_view, 6> kMembers = {"cmd",     "callback", "error",
                                                      "payload", "options",  kKeyMember};
constexpr std::array<std::string_view, 2> kOptionMembers = {"headers", "customProtocolIpcBlocked"};

std::string missing(std::string_view member) {
  return "missing field `" + std::string(member) + "`";
}

Expected<std::string> string_member(const Json& v) {
  if (!v.is_string()) return unexpected(json_type_error(v, "a string"));
  return v.get<std::string>();
}

Expected<CallbackId> id_member(const Json& v) {
  // is_number_integer() is also true for unsigned values, so this test has to come first;
  // otherwise valid ids would be refused below. A value such as -1 reaches the second test, and a
  // float such as 1.0 gets the type error.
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

// Absent or null options, and absent or null members in them, are accepted; members with other
// names are ignored. A failure part way through may leave earlier headers in `headers`, so the
// caller must drop the call, as read_message does.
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
  // The pointers lead into `root`, which must outlive them and not be changed in shape while they
  // are used.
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
    // A member written as null still gets a pointer, so "payload": null counts as present while a
    // left-out payload is refused.
    if (it != root.end()) m[i] = &*it;
  }
  return m;
}

constexpr std::string_view kRunCallback = "window.__ORVEL_INTERNALS__.runCallback(";

// The size of the value as a reply script holds it: the text's own size when it is written
// plainly, else the size of its JSON.parse form.
std::size_t value_size(std::string_view json_text) {
  // An empty text leaves here through the size test, so front() is not reached without a
  // character.
  if (json_text.size() <= kPlainReplyLimit ||
      (json_text.front() != '{' && json_text.front() != '['))
    return json_text.size();
  const std::size_t form = json_parse_form_size(json_text);
  // Callers recognise the plain form by a result equal to the text's own size, so the JSON.parse
  // form must never have that same size. A form at or over the limit falls back to the plain text.
  return form < kParseFormLimit ? form : json_text.size();
}

// "window.__ORVEL_INTERNALS__.runCallback(" + id + ", ", in a buffer reserved for `value`
// bytes more and the closing ")".
std::string script_head(CallbackId id, std::size_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
  const auto id_size = static_cast<std::size_t>(end - digits);
  std::string script;
  // The 2 is for ", " and the 1 for the closing ")". For id 7 and a value of 5 bytes this is 39 +
  // 1 + 2 + 5 + 1 = 48.
  script.reserve(kRunCallback.size() + id_size + 2 + value + 1);
  script.append(kRunCallback);
  script.append(digits, id_size);
  script.append(", ");
  return script;
}

// The reply script for a JSON text, built in one buffer of its final size. A short value goes
// in the batch form, which the page's engine runs without compiling it.
std::string callback_script(CallbackId id, std::string_view json_text) {
  const std::size_t size = value_size(json_text);
  // Equal sizes alone do not mean a short value: a long string, or a text whose JSON.parse form
  // would be too long, is plain too. The limit is therefore tested again before the batch form is
  // chosen.
  if (size == json_text.size() && json_text.size() <= kPlainReplyLimit &&
      platform::batchable_json(json_text))
    return platform::batch_script(platform::BatchKind::Callback, id, json_text);
  std::string script = script_head(id, size);
  if (size == json_text.size()) {
    script.append(json_text);
  } else {
    append_json_parse_form(script, json_text);
  }
  script += ')';
  return script;
}

// The reply script for raw bytes: the array of numbers, in the JSON.parse form when it is
// long (it needs no escapes), built in one buffer of its final size.
std::string bytes_script(CallbackId id, const Bytes& bytes) {
  const std::size_t array = byte_array_size(bytes);
  constexpr std::string_view kHead = "JSON.parse('";
  constexpr std::string_view kTail = "')";
  const std::size_t form = kHead.size() + array + kTail.size();
  // The wrapper adds 14 characters: an array of 10241 characters gives a form of 10255 and is
  // wrapped, while one of 10240 goes in the batch form below. An array too long for the form is
  // written plainly.
  const bool parse_form = array > kPlainReplyLimit && form < kParseFormLimit;
  if (array <= kPlainReplyLimit) {
    return platform::batch_script(platform::BatchKind::Callback, id, byte_array_json(bytes));
  }
  std::string script = script_head(id, parse_form ? form : array);
  if (parse_form) script.append(kHead);
  append_byte_array(script, bytes);
  if (parse_form) script.append(kTail);
  script += ')';
  return script;
}

}  // namespace

Expected<ParsedCall> read_message(std::string_view text) {
  JsonReadOptions options;
  options.top_unique = kMembers;
  options.nested_key = "options";
  // Key and index name the same member, once for the object form and once for the array form.
  options.nested_index = 4;
  options.nested_unique = kOptionMembers;
  auto root = read_json(text, options);
  if (!root) return unexpected(std::move(root).error());
  auto m = members(*root);
  if (!m) return unexpected(std::move(m).error());
  const auto& [cmd, callback, error, payload, opts, key] = *m;

  ParsedCall call;
  // The order of these checks decides which problem is reported: a message lacking both cmd and
  // payload is told about cmd. Only options may be absent.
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
  call.body_size = text.size();
  return call;
}

std::string script_value(std::string_view json_text) {
  if (value_size(json_text) == json_text.size()) return std::string(json_text);
  return json_parse_form(json_text);
}

std::string reply_script(const Answer& answer, CallbackId ok, CallbackId err) {
  if (const auto* json = std::get_if<ResolvedJson>(&answer)) {
    // Trimming comes first because value_size looks at the first character: a leading space would
    // hide a "[" and keep a long array out of the JSON.parse form.
    const std::string_view text = trim(json->text, kHttpWhitespace);
    // Only a text from elsewhere than the program's own writer can be anything but one value.
    if (!json->from_writer) {
      // The text becomes part of a script, so one that is not JSON would run as code or break the
      // call. The error callback gets the reader's message as a JSON string instead.
      if (auto st = check_json(text); !st) return callback_script(err, dump_json(Json(st.error())));
    }
    return callback_script(ok, text);
  }
  if (const auto* bytes = std::get_if<ResolvedBytes>(&answer))
    return bytes_script(ok, bytes->bytes);
  return callback_script(err, dump_json(std::get<Rejected>(answer).value));
}

std::string console_error_script(std::string_view text) {
  // Dumping as a JSON string escapes quotes, backslashes and line breaks, so the text cannot end
  // the literal early.
  return "console.error(" + dump_json(Json(std::string(text))) + ")";
}

}  // namespace orvel::bridge
