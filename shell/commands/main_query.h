// How the window and web-view getters read the windowing system: the question goes to the main
// thread (continue_in), and its answer settles the call there. Nothing waits for it.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/core/command_list.h"
#include "shell/core/shell.h"

namespace orvel {

// JSON with members in the order they were written (sizes are width then height, monitors name,
// size, position, workArea, scaleFactor).
using OrderedJson = nlohmann::ordered_json;

// The answer of a question to the main thread: a value, or the error text for the page.
using MainAnswer = Expected<OrderedJson, std::string>;

// Settles the call with the value's text, keeping its member order.
CommandResult reply_ordered(CommandContext& c, const OrderedJson& value);

// Any thread: runs question(shell) on the main thread and answers the call with its value there
// (through reply_ordered) or with its error text. Once the main loop has gone away the question
// is dropped unrun and the call rejected with kMainGoneText.
CommandResult answer_from_main(CommandContext& c, std::function<MainAnswer(Shell&)> question);

}  // namespace orvel
