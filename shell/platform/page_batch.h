// Scripts that settle page callbacks and deliver events in a form that many of them can share
// one evaluation: a call of the page's `deliverBatch` (a read-only member of the internals,
// defined with the event delivery function) with one JSON array of entries, three elements
// each:
//
//   0, callback id, value                 runCallback(id, value)
//   1, event object, array of listener ids  the event delivery function (event, ids)
//   2, callback id, {"index", "bytes"}      runCallback(id, {message: the bytes as an
//                                           ArrayBuffer, index})
//
// A script of that form is one JSON text inside one call, which the page's engine runs without
// compiling anything; a script text that differs from call to call would be compiled each time.
// The GTK platform sends the first batch script of a turn of the main loop at once and joins
// those that follow it within the turn, per web view, into one evaluation at the turn's end;
// any other script for that view first sends what is waiting, so the page sees every script in
// the order it was given.
//
// Pure functions and records; any thread (a PendingBatches belongs to one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shell/support/base/types.h"

namespace orvel::platform {

inline constexpr std::string_view kBatchHead = "window.__ORVEL_INTERNALS__.deliverBatch([";
inline constexpr std::string_view kBatchTail = "])";

enum class BatchKind : char { Callback = '0', Event = '1', ChannelBytes = '2' };

// Whether a JSON text can be a value in a batch. Not when it may name the member "__proto__"
// (plainly, or with a letter or "_" written as an escape): in a script such a member sets the
// object's prototype, and twice in one object it makes the script invalid, which must cost
// only that one script. Such a value keeps a script of its own.
bool batchable_json(std::string_view json_text);

// A batch script of one entry.
std::string batch_script(BatchKind kind, std::string_view first, std::string_view second);
std::string batch_script(BatchKind kind, std::uint32_t first, std::string_view second);

// The entries of a batch script (the text between its head and tail), or nothing when the
// script is not one.
std::optional<std::string_view> batch_entries(std::string_view script);

// Batch entries waiting per web view, and whether a flush has been asked for.
struct PendingBatches {
  std::map<WebViewId, std::string> entries;  // joined with ","
  bool flush_asked = false;
};

// Beyond this many bytes of waiting entries a view's batch is sent at once.
inline constexpr std::size_t kBatchFlushSize = 1u << 20;

// Adds the script's entries to the view's batch and answers true, when it is a batch script.
bool add_to_batch(PendingBatches& pending, WebViewId view, std::string_view script);

// Takes the view's waiting entries out as one batch script, if there are any.
std::optional<std::string> take_batch(PendingBatches& pending, WebViewId view);

// The size of the view's waiting entries.
std::size_t batch_size(const PendingBatches& pending, WebViewId view);

}  // namespace orvel::platform
