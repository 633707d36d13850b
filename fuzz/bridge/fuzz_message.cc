// Feeds arbitrary texts to the script-message reader and the reply-script writer. Besides
// crashes and sanitizer reports it checks that a "JSON.parse('...')" literal is never ended
// early by a quote of the value, and that it holds no raw line break.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/bridge/json_reader.h"
#include "shell/bridge/message.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_script(const std::string& script) {
  constexpr std::string_view kHead = "window.__ORVEL_INTERNALS__.runCallback(";
  check(script.compare(0, kHead.size(), kHead) == 0);
  check(!script.empty() && script.back() == ')');
  const auto form = script.find(", JSON.parse('");
  if (form == std::string::npos) return;
  const std::size_t start = form + 14;
  const std::size_t end = script.size() - 2;  // "')"
  check(script.compare(end, 2, "')") == 0);
  for (std::size_t i = start; i < end; ++i) {
    check(script[i] != '\n' && script[i] != '\r');
    if (script[i] == '\\') {
      ++i;
      continue;
    }
    check(script[i] != '\'');
  }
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
  return 0;
}
