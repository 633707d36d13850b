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
#include "shell/support/base/types.h"  // Bytes, WebViewId

namespace orvel {

struct CommandRule;  // shell/access/command_table.h
class AccessAuthority;

using Json = nlohmann::json;
using CallbackId = std::uint32_t;

// The arguments of a call: a JSON value (normally an object of named arguments) or raw bytes.
using CommandBody = std::variant<Json, Bytes>;

// Request headers of a call, by name as the transport delivered them.
using Headers = std::map<std::string, std::string>;

// The web view a call came from, and the window that hosts it.
struct CallerView {
  WebViewId id = 0;
  std::string webview_label;
  std::string window_label;
  // The web view's document that made the call (Shell::document_of), taken when the call is
  // routed; 0 when not known.
  std::uint64_t document = 0;
};

struct CommandCall {
  std::string command;  // whole key for the program's own commands, command part for plugins
  CommandBody body;
  // The size of the body as the transport received it (JSON text or bytes).
  std::size_t body_size = 0;
  Headers headers;
  CallerView view;
  // Rules the access check matched, in table order. They point into the authority's tables,
  // which the call shares, so they stay valid for as long as the call lives.
  std::vector<const CommandRule*> rules;
  std::shared_ptr<const AccessAuthority> authority;
};

// The three forms an answer takes on the wire.
struct ResolvedJson {
  std::string text;  // serialised JSON
  // Made by the program's own JSON writer, and so one valid JSON value by construction; any
  // other text is checked before it reaches the page.
  bool from_writer = false;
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

// The rejection of a call whose every reply copy went away without an answer.
inline constexpr std::string_view kDroppedReplyText = "command dropped without an answer";

// The one answer to a call. Copies share one slot; the first delivery consumes it. When the
// last copy goes while the slot still holds its responder, the call is rejected with
// kDroppedReplyText, so no call from the page is left pending.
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
  // Takes the responder out of the shared slot and calls it. A second delivery on the same
  // slot is fatal ("resolver consumed").
  void deliver(Answer answer) const;

  const CallerView& view() const { return slot_->view; }
  const std::string& command() const { return slot_->command; }
  CallbackId ok_id() const { return slot_->ok; }
  CallbackId err_id() const { return slot_->err; }

 private:
  struct Slot {
    std::mutex lock;
    Responder responder;
    CallerView view;
    std::string command;
    CallbackId ok = 0;
    CallbackId err = 0;
    ~Slot();
  };
  std::shared_ptr<Slot> slot_;  // copies of a reply share one slot
};

}  // namespace orvel
