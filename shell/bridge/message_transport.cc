// The script message handler "ipc": the page's fallback transport. Messages arrive on the main
// thread; reply scripts are built on the settling thread and evaluated on the main thread.
#include "shell/bridge/command_bridge.h"
#include "shell/bridge/message.h"
#include "shell/bridge/page_link.h"
#include "shell/bridge/text.h"

namespace orvel {

void CommandBridge::on_script_message(const platform::ScriptMessage& message) {
  // Anything but UTF-8 text is ignored.
  if (!message.text || !bridge::is_utf8(*message.text)) return;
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
  // The caller is the frame that posted the message; without a URL of its own it is dropped.
  if (message.frame_url.empty()) return;
  auto caller = Url::parse(message.frame_url);
  if (!caller) return;
  call->caller = std::move(caller).value();
  handle_call(std::move(call).value(), message.webview, message_responder());
}

Responder CommandBridge::message_responder() const {
  return [link = link_](const CallerView& view, std::string_view, Answer answer, CallbackId ok,
                        CallbackId err) {
    PageLink::evaluate(link, view.id, bridge::reply_script(answer, ok, err));
  };
}

}  // namespace orvel
