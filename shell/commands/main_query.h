// How the window and web-view getters read the windowing system: a task posts the question to
// the main thread and waits for its answer. The main thread never waits for the task.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/core/command_list.h"
#include "shell/core/shell.h"

namespace orvel {

// JSON with members in the order they were written (sizes are width then height, monitors name,
// size, position, workArea, scaleFactor).
using OrderedJson = nlohmann::ordered_json;

// The answer of a question to the main thread: a value, or the error text for the page.
using MainAnswer = Expected<OrderedJson, std::string>;

inline constexpr std::string_view kSendFailedText =
    "runtime error: failed to send message to the webview";
inline constexpr std::string_view kReceiveFailedText =
    "runtime error: failed to receive message from webview";

// Task thread: runs question(shell) on the main thread and waits for its answer. When the main
// loop has gone away the question is dropped unrun, and the wait ends at once with
// kSendFailedText.
MainAnswer ask_main(CommandContext& c, std::function<MainAnswer(Shell&)> question);

// Settles the call with the value's text, keeping its member order.
CommandResult reply_ordered(CommandContext& c, const OrderedJson& value);

// A command answered through ask_main and reply_ordered.
CommandResult answer_from_main(CommandContext& c, std::function<MainAnswer(Shell&)> question);

}  // namespace orvel
