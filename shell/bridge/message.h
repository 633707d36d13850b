// The script-message wire format: reading the page's message text into a call and writing a
// reply as a script for the page. Pure functions of plain inputs; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/bridge/parsed_call.h"
#include "shell/core/command.h"
#include "shell/support/base/expected.h"

namespace orvel::bridge {

// Replies whose JSON text is longer than this and begins with "{" or "[" are handed to
// JSON.parse as a string literal, which the page's engine reads faster than a literal.
inline constexpr std::size_t kPlainReplyLimit = 10240;
// The longest string literal the form may produce, exclusive.
inline constexpr std::size_t kParseFormLimit = 1073741822;

// Reads the message object (or its six-element array form). The caller URL is not part of the
// text: the transport sets it from the posting frame.
Expected<ParsedCall> read_message(std::string_view text);

// The script that settles the page's callback for this answer: a short value in the batch
// form (shell/platform/page_batch.h), a long one as a call of runCallback of its own.
std::string reply_script(const Answer& answer, CallbackId ok, CallbackId err);

// "console.error(<text as a JSON string>)".
std::string console_error_script(std::string_view text);

// The value as it is written into a reply script: the JSON text itself or its JSON.parse form.
std::string script_value(std::string_view json_text);

}  // namespace orvel::bridge
