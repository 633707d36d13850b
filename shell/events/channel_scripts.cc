/*
 * Builds the JavaScript text that delivers one channel event to a page callback: a JSON message,
 * bytes, the end of the channel, or a fetch of data held under an id. Each script carries the
 * event's index. Bytes, the end and batchable JSON go through the platform's batch script; other
 * JSON becomes a direct runCallback call.
 */
#include "shell/events/channel_scripts.h"

#include "shell/core/fatal.h"
#include "shell/platform/page_batch.h"
#include "shell/scripts/embedded_js.h"
#include "shell/scripts/template.h"
#include "shell/support/base/byte_array_json.h"

namespace orvel {
namespace {

// Ends with the opening parenthesis; call_with() adds the closing one.
constexpr std::string_view kRunCallback = "window.__ORVEL_INTERNALS__.runCallback(";
// Must match the plugin name and command that create_channel_part() registers, or the page's fetch
// finds no command.
constexpr std::string_view kFetchKey = "plugin:__ORVEL_CHANNEL__|fetch";

std::string call_with(CallbackId callback, std::string_view value) {
  std::string script;
  script.reserve(kRunCallback.size() + value.size() + 16);
  script.append(kRunCallback).append(std::to_string(callback)).append(", ");
  script.append(value).append(")");
  return script;
}

}  // namespace

// The message text is pasted in unescaped, so it must already be valid JSON. With callback 7,
// message "hi" and index 3, the batched value is {"message":"hi","index":3}; the direct form is
// window.__ORVEL_INTERNALS__.runCallback(7, { message: "hi", index: 3 }).
std::string channel_json_script(CallbackId callback, std::string_view json_text,
                                std::uint32_t index) {
  if (platform::batchable_json(json_text)) {
    std::string value = "{\"message\":";
    value.reserve(value.size() + json_text.size() + 24);
    value.append(json_text).append(",\"index\":").append(std::to_string(index)).push_back('}');
    return platform::batch_script(platform::BatchKind::Callback, callback, value);
  }
  std::string value = "{ message: ";
  value.append(json_text).append(", index: ").append(std::to_string(index)).append(" }");
  return call_with(callback, value);
}

std::string channel_bytes_script(CallbackId callback, const Bytes& bytes, std::uint32_t index) {
  std::string value = "{\"index\":";
  value.reserve(value.size() + byte_array_size(bytes) + 24);
  value.append(std::to_string(index)).append(",\"bytes\":");
  append_byte_array(value, bytes);
  value.push_back('}');
  return platform::batch_script(platform::BatchKind::ChannelBytes, callback, value);
}

std::string channel_end_script(CallbackId callback, std::uint32_t index) {
  return platform::batch_script(platform::BatchKind::Callback, callback,
                                "{\"end\":true,\"index\":" + std::to_string(index) + "}");
}

std::string channel_fetch_script(CallbackId callback, std::uint32_t data_id, std::uint32_t index) {
  // The data id is dumped from a string, so 42 enters the script quoted as "42", while callback
  // and index go in as bare numbers.
  const scripts::Placeholder values[] = {
      scripts::value("fetch_key", Json(std::string(kFetchKey))),
      scripts::raw("data_id", Json(std::to_string(data_id)).dump()),
      scripts::raw("callback", std::to_string(callback)),
      scripts::raw("index", std::to_string(index)),
  };
  auto script = scripts::render(scripts::js::channel_fetch, values);
  // The template is part of the program: a placeholder it lacks is a build fault.
  if (!script) panic("channel fetch script: " + script.error());
  return std::move(*script);
}

}  // namespace orvel
