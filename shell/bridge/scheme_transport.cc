// The "ipc" scheme: the page's first choice of transport. Requests arrive on the main thread;
// replies are written from whichever thread settles the call.
#include <variant>

#include "shell/bridge/command_bridge.h"
#include "shell/bridge/scheme_wire.h"

namespace orvel {

void CommandBridge::on_scheme_request(std::shared_ptr<platform::SchemeRequest> request) {
  const WebViewId view = request->webview();
  const bool alive = shell_.webview(view) != nullptr && shell_.platform().webview_exists(view);
  auto outcome = bridge::read_scheme_request(request->method(), request->uri(), request->headers(),
                                             request->take_body(), alive);
  if (auto* answer = std::get_if<bridge::SchemeAnswer>(&outcome)) {
    request->finish(answer->status, std::move(answer->headers), std::move(answer->body));
    return;
  }
  // A call dropped for a wrong launch key stays unanswered; its request is held open, within
  // the bound of WrongKeyCalls.
  std::shared_ptr<platform::SchemeRequest> held = request;
  if (!handle_call(std::get<bridge::ParsedCall>(std::move(outcome)), view,
                   scheme_responder(std::move(request))))
    wrong_keys_.hold(shell_.platform(), std::move(held));
}

Responder CommandBridge::scheme_responder(std::shared_ptr<platform::SchemeRequest> request) const {
  // SchemeRequest::finish is thread-safe and drops the answer for a cancelled request or a web
  // view that is gone.
  return [request = std::move(request)](const CallerView&, std::string_view, Answer answer,
                                        CallbackId, CallbackId) {
    bridge::SchemeAnswer a = bridge::scheme_reply(std::move(answer));
    request->finish(a.status, std::move(a.headers), std::move(a.body));
  };
}

}  // namespace orvel
