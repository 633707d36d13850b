// One call from the page and its one-shot answer, as command handlers see them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel {

struct CommandRule;  // shell/access/command_table.h

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
using CallbackId = std::uint32_t;
using WebViewId = std::uint64_t;

// The arguments of a call: a JSON value (normally an object of named arguments) or raw bytes.
using CommandBody = std::variant<Json, Bytes>;

// Request headers of a call, by name as the transport delivered them.
using Headers = std::map<std::string, std::string>;

// The web view a call came from, and the window that hosts it.
struct CallerView {
  WebViewId id = 0;
  std::string webview_label;
  std::string window_label;
};

struct CommandCall {
  std::string command;  // whole key for the program's own commands, command part for plugins
  CommandBody body;
  Headers headers;
  CallerView view;
  // Rules the access check matched, in table order. They point into the access table, which
  // lives, unchanged, for the whole process.
  std::vector<const CommandRule*> rules;

  // Reads a string argument; on failure the value is the rejection text for the page.
  Expected<std::string> string_arg(std::string_view command_name, std::string_view key) const;
};

// The three forms an answer takes on the wire.
struct ResolvedJson {
  std::string text;  // serialised JSON
};
struct ResolvedBytes {
  Bytes bytes;
};
struct Rejected {
  Json value;  // usually a JSON string
};
using Answer = std::variant<ResolvedJson, ResolvedBytes, Rejected>;

// Writes an answer back over the transport that brought the call. Called exactly once, on
// whichever thread delivers; the transport moves the work to the main thread if it must.
using Responder = std::function<void(const CallerView& view, std::string_view command,
                                     Answer answer, CallbackId ok, CallbackId err)>;

// A command's outcome before it is put on the wire: a value, or an error value.
using Outcome = Expected<Json, Json>;

class CommandReply {
 public:
  CommandReply(CallerView view, std::string command, CallbackId ok, CallbackId err,
               Responder responder);

  // Serialises a success value (a failed serialisation rejects with its text) or rejects
  // with the error value. Delivers on the calling thread.
  void resolve_value(Outcome outcome) const;
  void resolve_bytes(Bytes bytes) const;
  void reject(Json value) const;
  // Rejects with the text as a JSON string.
  void refuse(std::string_view message) const;
  // Starts the task detached on the shared task runtime; its outcome is delivered once.
  void resolve_later(std::function<Outcome()> task) const;
  // The same for a task that blocks (network, files): it runs on the runtime's extra threads
  // so that it never holds a worker.
  void resolve_blocking(std::function<Outcome()> task) const;
  // Takes the responder out of the shared slot and calls it. A second delivery on the same
  // slot is fatal ("resolver consumed").
  void deliver(Answer answer) const;

  const CallerView& view() const { return view_; }
  const std::string& command() const { return command_; }
  CallbackId ok_id() const { return ok_; }
  CallbackId err_id() const { return err_; }

 private:
  struct Slot {
    std::mutex lock;
    Responder responder;
  };
  CallerView view_;
  std::string command_;
  CallbackId ok_;
  CallbackId err_;
  std::shared_ptr<Slot> slot_;  // copies of a reply share one slot
};

// A command handler: true when it took the call (it then owns the reply and answers exactly
// once), false when it does not know the command (it must not have answered).
using CommandHandler = std::function<bool(CommandCall call, CommandReply reply)>;

}  // namespace orvel
