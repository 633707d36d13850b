/*
 * Wraps single entries as batch scripts, recognises such scripts by their fixed head and tail, and
 * joins their entries per web view. add_to_batch strips the wrapper and appends what is left to
 * the view's string; take_batch puts one wrapper back around the whole. Nothing here parses or
 * escapes, so callers must pass valid JSON text.
 */
#include "shell/platform/page_batch.h"

#include <charconv>

namespace orvel::platform {

bool batchable_json(std::string_view json_text) {
  if (json_text.find("__proto__") != std::string_view::npos) return false;
  // "_" is U+005F and the letters of "proto" lie in U+0060 to U+007F: an escape "\u005X",
  // "\u006X" or "\u007X" could spell the name. Plain JSON never needs one.
  for (std::size_t at = json_text.find("\\u00"); at != std::string_view::npos;
       at = json_text.find("\\u00", at + 1)) {
    if (at + 4 < json_text.size() && json_text[at + 4] >= '5' && json_text[at + 4] <= '7')
      return false;
  }
  return true;
}

std::string batch_script(BatchKind kind, std::string_view first, std::string_view second) {
  std::string script;
  script.reserve(kBatchHead.size() + 2 + first.size() + 1 + second.size() + kBatchTail.size());
  script.append(kBatchHead);
  script.push_back(static_cast<char>(kind));
  script.push_back(',');
  script.append(first);
  script.push_back(',');
  script.append(second);
  script.append(kBatchTail);
  return script;
}

std::string batch_script(BatchKind kind, std::uint32_t first, std::string_view second) {
  // A 32-bit value has at most 10 digits, so to_chars cannot run out of room.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, first).ptr;
  return batch_script(kind, std::string_view(digits, static_cast<std::size_t>(end - digits)),
                      second);
}

std::optional<std::string_view> batch_entries(std::string_view script) {
  // The size test also refuses an empty batch and keeps the subtraction below from wrapping.
  if (script.size() <= kBatchHead.size() + kBatchTail.size() || !script.starts_with(kBatchHead) ||
      !script.ends_with(kBatchTail))
    return std::nullopt;
  // The view points into the caller's script and must not outlive it.
  return script.substr(kBatchHead.size(), script.size() - kBatchHead.size() - kBatchTail.size());
}

bool add_to_batch(PendingBatches& pending, WebViewId view, std::string_view script) {
  const auto entries = batch_entries(script);
  if (!entries) return false;
  std::string& joined = pending.entries[view];
  if (!joined.empty()) joined.push_back(',');
  joined.append(*entries);
  return true;
}

std::optional<std::string> take_batch(PendingBatches& pending, WebViewId view) {
  auto it = pending.entries.find(view);
  if (it == pending.entries.end()) return std::nullopt;
  std::string script;
  script.reserve(kBatchHead.size() + it->second.size() + kBatchTail.size());
  script.append(kBatchHead).append(it->second).append(kBatchTail);
  // Leaves flush_asked as it was.
  pending.entries.erase(it);
  return script;
}

std::size_t batch_size(const PendingBatches& pending, WebViewId view) {
  auto it = pending.entries.find(view);
  return it == pending.entries.end() ? 0 : it->second.size();
}

}  // namespace orvel::platform
