// A stream of messages from the native side to one callback of the page. Commands take it as an
// argument written "__CHANNEL__:<callback id>" (ArgTraits<PageChannel> below); the HTTP body
// stream and menu item activations send on it.
//
// Threads: send() and send_bytes() may be called from any thread; the scripts are evaluated on
// the main thread, in the order the messages were sent from one thread. Copies share one
// channel; when the last copy goes, the end message { end: true, index: <messages sent> }
// follows the last message. A channel belongs to the document that named it: once that
// document has ended, nothing more reaches the web view and sending fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/args.h"
#include "shell/core/command.h"
#include "shell/events/webview_gone.h"

namespace orvel {

class Shell;

// The failure of a send once the channel's web view (or the whole shell) is gone.
inline constexpr std::string_view kChannelGoneText = kWebviewGoneText;
// The failure of a send while the page has left too much earlier data untaken.
std::string channel_limit_text(std::size_t limit);

class PageChannel {
 public:
  // A channel to the page callback `callback` in the document `document` of the web view `view`
  // of the shell (0: whichever document the web view shows).
  PageChannel(std::weak_ptr<Shell> shell, WebViewId view, CallbackId callback,
              std::uint64_t document = 0);

  CallbackId id() const;
  WebViewId webview() const;

  // Sends one message: a JSON value, or raw bytes. Fails when the web view or its document has
  // gone (noticed by an earlier message), the shell has, or the process has too much data on its
  // way to pages.
  Status<> send(const Json& message) const;
  Status<> send_bytes(Bytes bytes) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The callback id of a channel argument: "__CHANNEL__:" and a decimal unsigned 32-bit number,
// optionally preceded by "+"; nothing else.
std::optional<CallbackId> parse_channel_id(std::string_view text);
// "invalid channel value `<text>`, expected a string in the `__CHANNEL__:ID` format"
std::string invalid_channel_text(std::string_view text);

// Reads a channel argument for the calling document.
template <>
struct ArgTraits<PageChannel> {
  static Expected<PageChannel> from(const Json& v, const CommandContext& c);
};

}  // namespace orvel
