// Runs the shell's own parts against a shell on the headless platform, with one
// window "main" holding one web view "main", and waits for each call's one answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/core/command_list.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"
#include "tests/unit/support/window_with_view.h"

namespace orvel::test {

// A settled call: the JSON value it resolved with, or the value it was rejected with.
struct Settled {
  bool ok = false;
  Json value;
  std::string text;  // a resolved value as it went on the wire
};

class CommandHarness {
 public:
  explicit CommandHarness(AppContext context = {}) {
    if (context.settings.identifier.empty()) context.settings.identifier = "com.vorn.ai";
    shell_ = std::make_shared<Shell>(platform_, std::move(context),
                                     LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
    const auto main = open_window_with_view(platform_, *shell_, "main", {}, "main title");
    window_ = main.window;
    view_ = main.view;
  }
  ~CommandHarness() { shell_->shut_down(); }

  // Calls `name` of the plugin as the web view `view` (default: "main") and waits for the
  // answer, running the headless main loop while a task needs it.
  Settled call(const Plugin& plugin, std::string_view name, Json body = Json::object(),
               std::optional<platform::WebViewId> view = std::nullopt) {
    const CommandEntry* entry = find_command(plugin.commands, name);
    if (entry == nullptr) return {false, Json("no such command")};
    auto state = std::make_shared<State>();
    const platform::WebViewId id = view.value_or(view_);
    const WebViewRecord* rec = shell_->webview(id);
    CallerView caller{id, rec ? rec->label : "", rec ? rec->window_label : ""};
    CommandReply reply(
        caller, std::string(name), 1, 2,
        [state](const CallerView&, std::string_view, Answer a, CallbackId, CallbackId) {
          std::lock_guard<std::mutex> g(state->lock);
          state->answer = std::move(a);
          state->done.notify_all();
        });
    CommandCall call;
    call.command = std::string(name);
    call.body = std::move(body);
    call.view = caller;
    run_command(*entry, std::make_shared<CommandContext>(
                            CommandContext{std::move(call), std::move(reply), shell_}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      platform_.run_pending();
      std::unique_lock<std::mutex> g(state->lock);
      if (state->done.wait_for(g, std::chrono::milliseconds(2),
                               [&] { return state->answer.has_value(); }))
        break;
      if (std::chrono::steady_clock::now() > until) return {false, Json("timed out")};
    }
    return settle(*state->answer);
  }

  static Settled settle(const Answer& a) {
    if (auto* j = std::get_if<ResolvedJson>(&a)) return {true, Json::parse(j->text), j->text};
    if (auto* b = std::get_if<ResolvedBytes>(&a)) return {true, Json(b->bytes), {}};
    return {false, std::get<Rejected>(a).value, {}};
  }

  platform::HeadlessPlatform platform_;
  std::shared_ptr<Shell> shell_;
  platform::WindowId window_ = 0;
  platform::WebViewId view_ = 0;

 private:
  struct State {
    std::mutex lock;
    std::condition_variable done;
    std::optional<Answer> answer;
  };
};

}  // namespace orvel::test
