#include "shell/bridge/message.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "shell/bridge/json_reader.h"
#include "shell/bridge/text.h"
#include "shell/core/args.h"
#include "shell/support/base/trim.h"
#include "shell/support/json_parse_form/json_parse_form.h"

namespace orvel::bridge {
namespace {

constexpr std::string_view kKeyMember = "__ORVEL_INVOKE_KEY__";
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

constexpr std::string_view kRunCallback = "window.__ORVEL_INTERNALS__.runCallback(";

// The size of the value as a reply script holds it: the text's own size when it is written
// plainly, else the size of its JSON.parse form.
std::size_t value_size(std::string_view json_text) {
  if (json_text.size() <= kPlainReplyLimit ||
      (json_text.front() != '{' && json_text.front() != '['))
    return json_text.size();
  const std::size_t form = json_parse_form_size(json_text);
  return form < kParseFormLimit ? form : json_text.size();
}

// "window.__ORVEL_INTERNALS__.runCallback(" + id + ", ", in a buffer reserved for `value`
// bytes more and the closing ")".
std::string script_head(CallbackId id, std::size_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
  const auto id_size = static_cast<std::size_t>(end - digits);
  std::string script;
  script.reserve(kRunCallback.size() + id_size + 2 + value + 1);
  script.append(kRunCallback);
  script.append(digits, id_size);
  script.append(", ");
  return script;
}

// The reply script for a JSON text, built in one buffer of its final size.
std::string callback_script(CallbackId id, std::string_view json_text) {
  const std::size_t size = value_size(json_text);
  std::string script = script_head(id, size);
  if (size == json_text.size()) {
    script.append(json_text);
  } else {
    append_json_parse_form(script, json_text);
  }
  script += ')';
  return script;
}

// Every byte value as decimal digits and a comma, with its length.
struct ByteText {
  char text[4];
  std::uint8_t size;
};
constexpr std::array<ByteText, 256> kByteTexts = [] {
  std::array<ByteText, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    ByteText& t = table[b];
    std::uint8_t n = 0;
    if (b >= 100) t.text[n++] = static_cast<char>('0' + b / 100);
    if (b >= 10) t.text[n++] = static_cast<char>('0' + b / 10 % 10);
    t.text[n++] = static_cast<char>('0' + b % 10);
    t.text[n++] = ',';
    t.size = n;
  }
  return table;
}();

// The length of the bytes written as a JSON array of numbers.
std::size_t byte_array_size(const Bytes& bytes) {
  if (bytes.empty()) return 2;
  // One digit for every byte, one more from 10 and from 100 on, and a comma between them.
  std::size_t size = 2 * bytes.size() + 1;
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i hundred = _mm_set1_epi8(100);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // A byte is at least 10 when the larger of it and 10 is itself (unsigned).
    const __m128i ge10 = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, ten), v), one);
    const __m128i ge100 = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, hundred), v), one);
    const __m128i sums = _mm_sad_epu8(_mm_add_epi8(ge10, ge100), zero);
    size += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
            static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) size += (p[i] >= 10 ? 1 : 0) + (p[i] >= 100 ? 1 : 0);
  return size;
}

// Appends the bytes as a JSON array of numbers, through a small block on the stack.
void append_byte_array(std::string& out, const Bytes& bytes) {
  if (bytes.empty()) {
    out.append("[]");
    return;
  }
  char block[4096];
  char* at = block;
  *at++ = '[';
  for (const std::uint8_t b : bytes) {
    if (at > block + sizeof block - 4) {
      out.append(block, static_cast<std::size_t>(at - block));
      at = block;
    }
    const ByteText& t = kByteTexts[b];
    std::memcpy(at, t.text, 4);
    at += t.size;
  }
  at[-1] = ']';  // in place of the last comma
  out.append(block, static_cast<std::size_t>(at - block));
}

// The reply script for raw bytes: the array of numbers, in the JSON.parse form when it is
// long (it needs no escapes), built in one buffer of its final size.
std::string bytes_script(CallbackId id, const Bytes& bytes) {
  const std::size_t array = byte_array_size(bytes);
  constexpr std::string_view kHead = "JSON.parse('";
  constexpr std::string_view kTail = "')";
  const std::size_t form = kHead.size() + array + kTail.size();
  const bool parse_form = array > kPlainReplyLimit && form < kParseFormLimit;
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
  call.body_size = text.size();
  return call;
}

std::string script_value(std::string_view json_text) {
  if (value_size(json_text) == json_text.size()) return std::string(json_text);
  return json_parse_form(json_text);
}

std::string reply_script(const Answer& answer, CallbackId ok, CallbackId err) {
  if (const auto* json = std::get_if<ResolvedJson>(&answer)) {
    const std::string_view text = trim(json->text, kHttpWhitespace);
    // Only a text from elsewhere than the program's own writer can be anything but one value.
    if (!json->from_writer) {
      if (auto st = check_json(text); !st) return callback_script(err, dump_json(Json(st.error())));
    }
    return callback_script(ok, text);
  }
  if (const auto* bytes = std::get_if<ResolvedBytes>(&answer))
    return bytes_script(ok, bytes->bytes);
  return callback_script(err, dump_json(std::get<Rejected>(answer).value));
}

std::string console_error_script(std::string_view text) {
  return "console.error(" + dump_json(Json(std::string(text))) + ")";
}

}  // namespace orvel::bridge
