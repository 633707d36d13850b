// Feeds arbitrary texts to the script-message reader and the reply-script writer. Besides
// crashes and sanitizer reports it checks that a "JSON.parse('...')" literal is never ended
// early by a quote of the value, and that it holds no raw line break.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/bridge/json_fast_reader.h"
#include "shell/bridge/json_reader.h"
#include "shell/bridge/json_validator.h"
#include "shell/bridge/message.h"
#include "shell/platform/page_batch.h"
#include "tests/unit/support/same_json.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_script(const std::string& script) {
  // A short reply settles its call as one entry of a batch: "0,", the callback id, ",", then
  // the value as one JSON text that may stand in the batch.
  if (const auto entries = orvel::platform::batch_entries(script)) {
    check(entries->starts_with("0,"));
    const auto comma = entries->find(',', 2);
    check(comma != std::string_view::npos && comma > 2);
    const std::string value(entries->substr(comma + 1));
    check(orvel::platform::batchable_json(value));
    check(orvel::Json::accept(value));
    return;
  }
  constexpr std::string_view kHead = "window.__ORVEL_INTERNALS__.runCallback(";
  check(script.compare(0, kHead.size(), kHead) == 0);
  check(!script.empty() && script.back() == ')');
  // The value follows the id and ", ".
  const auto comma = script.find(", ", kHead.size());
  check(comma != std::string::npos);
  constexpr std::string_view kForm = "JSON.parse('";
  if (script.compare(comma + 2, kForm.size(), kForm) != 0) return;
  const std::size_t start = comma + 2 + kForm.size();
  check(script.size() >= start + 3);
  const std::size_t end = script.size() - 3;  // "'))"
  check(script.compare(end, 3, "'))") == 0);
  for (std::size_t i = start; i < end; ++i) {
    check(script[i] != '\n' && script[i] != '\r');
    if (script[i] == '\\') {
      ++i;
      continue;
    }
    check(script[i] != '\'');
  }
}

// Reads the literal of a parse-form script back: a backslash escapes the next character, \n and
// \r stand for line breaks.
std::string literal_of(const std::string& script) {
  const auto start = script.find("JSON.parse('") + 12;
  std::string out;
  for (std::size_t i = start; i + 3 < script.size(); ++i) {  // up to "'))"
    char c = script[i];
    if (c == '\\') {
      c = script[++i];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto call = orvel::bridge::read_message(text);
  if (!call) {
    check(!call.error().empty());
    const std::string script = orvel::bridge::console_error_script(call.error());
    check(script.rfind("console.error(\"", 0) == 0);
  } else if (auto* json = std::get_if<orvel::Json>(&call->body)) {
    check_script(orvel::bridge::reply_script(orvel::Rejected{*json}, call->ok, call->err));
  }
  // The input as a command's resolved text: written plainly, in the parse form, or turned
  // into a rejection when it is not one JSON value.
  check_script(orvel::bridge::reply_script(orvel::ResolvedJson{text}, 1, 2));
  check_script(
      orvel::bridge::reply_script(orvel::ResolvedBytes{orvel::Bytes(data, data + size)}, 1, 2));
  // The fast reading path gives the reader's own value wherever it answers.
  if (auto fast = orvel::bridge::fast_read_json(text, {})) {
    auto exact = orvel::bridge::read_json_by_reader(text, {});
    check(exact.has_value() && orvel::test::same_json(*fast, *exact));
  }
  // The fast validator never accepts a text that the JSON reader refuses.
  if (orvel::bridge::surely_valid_json(text)) check(orvel::Json::accept(text));
  // Padded past the plain-text limit, a valid value takes the parse form and reads back as
  // the same text.
  if (orvel::bridge::check_json(text)) {
    const std::string padded = "[" + text + std::string(orvel::bridge::kPlainReplyLimit, ' ') + "]";
    const std::string script = orvel::bridge::reply_script(orvel::ResolvedJson{padded}, 1, 2);
    check_script(script);
    check(literal_of(script) == padded);
  }
  return 0;
}
