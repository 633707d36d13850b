#include "shell/bridge/command_bridge.h"

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "shell/access/authority.h"
#include "shell/bridge/asset_scheme.h"
#include "shell/bridge/json_reader.h"
#include "shell/bridge/page_link.h"
#include "shell/bridge/text.h"

namespace orvel {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Whether the whole key names a command whose entry declares itself exempt from the access check:
// "plugin:<plugin>|<command>" exactly, or a command of the program's own list.
bool exempt_from_access(const Shell& shell, std::string_view key) {
  const CommandList* commands = &shell.program_commands();
  if (key.starts_with(kPluginPrefix)) {
    const std::string_view rest = key.substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    const Plugin* plugin = shell.find_plugin(rest.substr(0, bar));
    if (bar == std::string_view::npos || plugin == nullptr) return false;
    commands = &plugin->commands;
    key = rest.substr(bar + 1);
  }
  const CommandEntry* entry = find_command(*commands, key);
  return entry != nullptr && entry->access == AccessCheck::Exempt;
}
}  // namespace

std::shared_ptr<CommandBridge> CommandBridge::install(Shell& shell) {
  auto bridge = std::make_shared<CommandBridge>(shell);
  std::weak_ptr<CommandBridge> weak = bridge;
  auto& platform = shell.platform();
  platform.register_scheme("ipc", true, [weak](std::shared_ptr<platform::SchemeRequest> r) {
    if (auto b = weak.lock()) b->on_scheme_request(std::move(r));
  });
  platform.register_scheme("orvel", true, [weak](std::shared_ptr<platform::SchemeRequest> r) {
    if (auto b = weak.lock()) b->on_asset_request(r);
  });
  platform.register_message_handler("ipc", [weak](const platform::ScriptMessage& m) {
    if (auto b = weak.lock()) b->on_script_message(m);
  });
  return bridge;
}

CommandBridge::CommandBridge(Shell& shell)
    : shell_(shell),
      classifier_(shell.app_address()),
      link_(std::make_shared<PageLink>(&shell.platform(), std::this_thread::get_id())) {}

CommandBridge::~CommandBridge() { link_->cut(); }

void CommandBridge::on_asset_request(const std::shared_ptr<platform::SchemeRequest>& request) {
  bridge::serve_asset_request(shell_.platform(),
                              shell_.context().settings.security.response_headers, request);
}

bool CommandBridge::handle_call(bridge::ParsedCall in, WebViewId webview, Responder responder) {
  const WebViewRecord* record = shell_.webview(webview);
  // Not reached from the transports, which refuse a call from an unknown web view or without a
  // caller before handing it over.
  if (record == nullptr || !in.caller) return true;

  // 1. Origin.
  const CallerOrigin origin = in.opaque_origin
                                  ? CallerOrigin::remote(std::string(in.caller->href()))
                                  : classifier_.classify(*in.caller);
  // 2. Launch key: a mismatch is reported and the call dropped without any answer.
  if (!shell_.launch_key().matches(in.launch_key)) {
    wrong_keys_.report(in.launch_key);
    return false;
  }
  // 3. The reply and the call.
  CallerView view{webview, record->label, record->window_label};
  if (const WindowRecord* window = shell_.window(record->window)) view.window_label = window->label;
  CommandReply reply(view, in.command, in.ok, in.err, std::move(responder));
  CommandCall call;
  call.body = std::move(in.body);
  call.body_size = in.body_size;
  call.headers = std::move(in.headers);
  call.view = std::move(view);

  // 4. Access check, under the authority's lock. Without an authority nothing is granted.
  std::optional<MatchedRules> rules;
  bool app_rules_present = false;
  if (const AccessAuthority* authority = shell_.authority()) {
    auto lock = authority->lock();
    rules =
        authority->match_rules(in.command, call.view.window_label, call.view.webview_label, origin);
    app_rules_present = authority->app_rules_present();
  }

  // 5-6. Refusals: an ungranted plugin key (unless its entry is exempt), and the program's own
  // commands for a remote caller.
  const std::string& key = in.command;
  const bool plugin_key = key.starts_with(kPluginPrefix);
  if (((plugin_key || app_rules_present) && !rules && !exempt_from_access(shell_, key)) ||
      (!plugin_key && !origin.is_local())) {
    reply.refuse("Command " + key + " not allowed by ACL");
    return true;
  }
  if (rules) {
    call.rules = std::move(*rules);
    call.authority = shell_.shared_authority();
  }
  route(std::move(call), reply, key);
  return true;
}

// 7-8. Plugin keys go to the plugin of that exact name, bare keys to the program's commands.
// The registry is fixed once the application runs, so this reads it without a lock, and a
// command that runs now may itself cause another call to be routed.
void CommandBridge::route(CommandCall call, const CommandReply& reply, std::string_view key) {
  const CommandList* commands = &shell_.program_commands();
  std::string_view command = key;
  if (key.starts_with(kPluginPrefix)) {
    std::string_view rest = key.substr(kPluginPrefix.size());
    const auto bar = rest.find('|');
    const std::string_view plugin = rest.substr(0, bar);
    command = {};
    if (bar != std::string_view::npos) {
      command = rest.substr(bar + 1);
      command = command.substr(0, command.find('|'));
    }
    const Plugin* p = shell_.find_plugin(plugin);
    if (p == nullptr) {
      reply.refuse("plugin " + std::string(plugin) + " not found");
      return;
    }
    commands = &p->commands;
  }
  const CommandEntry* entry = find_command(*commands, command);
  if (entry == nullptr) {
    reply.refuse("Command " + std::string(command) + " not found");
    return;
  }
  call.command = std::string(command);
  run_command(*entry, std::make_shared<CommandContext>(
                          CommandContext{std::move(call), reply, shell_.shared_from_this()}));
}

}  // namespace orvel
