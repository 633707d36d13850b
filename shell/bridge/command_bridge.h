// The command bridge: every call from the page passes here. The transports turn a scheme request
// or a script message into a call; handle_call classifies the caller, checks the launch key,
// asks the access authority and routes the call to a plugin or to the command handler.
#pragma once

#include <memory>
#include <string_view>

#include "shell/bridge/origin.h"
#include "shell/bridge/parsed_call.h"
#include "shell/bridge/wrong_key.h"
#include "shell/core/command.h"
#include "shell/core/shell.h"
#include "shell/platform/platform.h"

namespace orvel {

class CommandBridge {
 public:
  // Creates the bridge and registers its handlers on the shell's platform: the schemes "ipc"
  // and "orvel" (secure, so that https pages reach them) and the script message handler "ipc".
  // Main thread, before any web view is created. The handlers hold the bridge weakly: once the
  // returned pointer is gone they answer nothing.
  static std::shared_ptr<CommandBridge> install(Shell& shell);

  explicit CommandBridge(Shell& shell);
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // One parsed call from the web view `webview`, in this order: origin, launch key, reply,
  // access check, routing. Settles the reply exactly once, hands it to the command that took
  // the call, or (wrong launch key) drops it unanswered and returns false. Main thread.
  bool handle_call(bridge::ParsedCall call, WebViewId webview, Responder responder);

  // Calls dropped for a wrong launch key: their log lines and held requests.
  const bridge::WrongKeyCalls& wrong_key_calls() const { return wrong_keys_; }

  // The transports' entry points. Main thread.
  void on_scheme_request(std::shared_ptr<platform::SchemeRequest> request);
  void on_script_message(const platform::ScriptMessage& message);
  void on_asset_request(const std::shared_ptr<platform::SchemeRequest>& request);

 private:
  // What replies from other threads need to reach the main thread; cut when the bridge goes.
  struct PageLink;

  Responder scheme_responder(std::shared_ptr<platform::SchemeRequest> request) const;
  Responder message_responder() const;
  void route(CommandCall call, const CommandReply& reply, std::string_view key);

  Shell& shell_;
  bridge::OriginClassifier classifier_;
  bridge::WrongKeyCalls wrong_keys_;
  std::shared_ptr<PageLink> link_;
};

}  // namespace orvel
