// The script message handler "ipc": the page's fallback transport. Messages arrive on the main
// thread; reply scripts are built on the settling thread and evaluated on the main thread.
#include <optional>
#include <string>

#include "shell/bridge/command_bridge.h"
#include "shell/bridge/message.h"
#include "shell/bridge/page_link.h"
#include "shell/support/base/utf8.h"

namespace orvel {
namespace {

struct LastCaller {
  std::string frame_url;
  std::string frame_origin;
  std::optional<Url> caller;
  bool opaque = false;
};

}  // namespace

void CommandBridge::on_script_message(const platform::ScriptMessage& message) {
  // Anything but UTF-8 text is ignored.
  if (!message.text || !is_utf8(*message.text)) return;
  if (shell_.webview(message.webview) == nullptr ||
      !shell_.platform().webview_exists(message.webview))
    return;
  auto call = bridge::read_message(*message.text);
  if (!call) {
    // The failure goes to the console of the page that posted it; a subframe's failure is not
    // written into the main frame's page.
    if (message.main_frame)
      shell_.platform().evaluate_script(message.webview,
                                        bridge::console_error_script(call.error()));
    return;
  }
  // The caller is the frame that posted the message, judged by its document's origin as the
  // scheme transport's Origin header is: a frame whose URL or origin cannot be known is dropped;
  // an opaque origin is never local; a frame that took its origin from elsewhere (srcdoc,
  // about:blank, blob:) speaks as that origin.
  if (message.frame_url.empty() || message.frame_origin.empty()) return;
  // A frame posts many calls from one document: the caller last worked out is kept, with the
  // frame URL and origin it came from.
  thread_local LastCaller last;
  if (!last.caller || last.frame_url != message.frame_url ||
      last.frame_origin != message.frame_origin) {
    auto frame = Url::parse(message.frame_url);
    if (!frame) return;
    if (message.frame_origin == "null") {
      last.opaque = true;
      last.caller = std::move(frame).value();
    } else {
      auto origin = Url::parse(message.frame_origin);
      if (!origin) return;
      const bool same = frame->scheme() == origin->scheme() &&
                        frame->hostname() == origin->hostname() &&
                        frame->port_number() == origin->port_number();
      last.opaque = false;
      last.caller = same ? std::move(frame).value() : std::move(origin).value();
    }
    last.frame_url = message.frame_url;
    last.frame_origin = message.frame_origin;
  }
  call->opaque_origin = last.opaque;
  call->caller = *last.caller;
  handle_call(std::move(call).value(), message.webview, message_responder());
}

Responder CommandBridge::message_responder() const {
  return [link = link_](const CallerView& view, std::string_view, Answer answer, CallbackId ok,
                        CallbackId err) {
    PageLink::evaluate(link, view.id, bridge::reply_script(answer, ok, err));
  };
}

}  // namespace orvel
