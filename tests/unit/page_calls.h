// What a script for the page does, written as the plain call that the page observes: a batch
// script of one entry (shell/platform/page_batch.h) becomes
// "window.__ORVEL_INTERNALS__.runCallback(<id>, <value>)" or
// "window.__internal_unstable_listeners_function_id__(<event>, <ids>)" or, for a channel's
// bytes, "window.__ORVEL_INTERNALS__.runCallback(<id>, { message: new Uint8Array(<bytes>).buffer,
// index: <index> })"; any other script is returned as it is.
#pragma once

#include <string>
#include <string_view>

#include "shell/platform/page_batch.h"

namespace orvel::test {

inline std::string page_call(std::string_view script) {
  const auto entries = platform::batch_entries(script);
  if (!entries || entries->size() < 4 || (*entries)[1] != ',') return std::string(script);
  const char kind = entries->front();
  const std::string_view rest = entries->substr(2);
  if (kind == static_cast<char>(platform::BatchKind::Event)) {
    const auto ids = rest.rfind(",[");
    return "window.__internal_unstable_listeners_function_id__(" +
           std::string(rest.substr(0, ids)) + ", " + std::string(rest.substr(ids + 1)) + ")";
  }
  const auto comma = rest.find(',');
  const std::string id(rest.substr(0, comma));
  const std::string value(rest.substr(comma + 1));
  if (kind == static_cast<char>(platform::BatchKind::ChannelBytes)) {
    // {"index":<index>,"bytes":[...]}
    constexpr std::string_view kIndex = "{\"index\":", kBytes = ",\"bytes\":";
    const auto bytes = value.find(kBytes);
    return "window.__ORVEL_INTERNALS__.runCallback(" + id + ", { message: new Uint8Array(" +
           value.substr(bytes + kBytes.size(), value.size() - bytes - kBytes.size() - 1) +
           ").buffer, index: " + value.substr(kIndex.size(), bytes - kIndex.size()) + " })";
  }
  return "window.__ORVEL_INTERNALS__.runCallback(" + id + ", " + value + ")";
}

}  // namespace orvel::test
