/*
 * Builds a shell around the plugins under test and carries calls through it. use() registers the
 * plugins, starts the shell and opens the main window. start_in() finds the command, attaches the
 * rules that grant it and runs it; the responder, on whatever thread it is called, stores the
 * answer in a shared Pending. The waiting methods watch that object under its lock, either turning
 * the main loop or leaving it still. So use() must come before a start, and a start before
 * answer() or answered().
 */
#include "tests/unit/plugins/plugin_fixture.h"

#include <thread>

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "tests/unit/support/window_with_view.h"

namespace orvel::test {

void PluginTest::use(PluginPtr plugin, PluginSettings settings) {
  std::vector<PluginPtr> plugins;
  plugins.push_back(std::move(plugin));
  use(std::move(plugins), std::move(settings));
}

void PluginTest::use(std::vector<PluginPtr> plugins, PluginSettings settings) {
  AppContext context;
  context.identity.name = "沃恩剪映小助手";
  context.settings.plugins = std::move(settings);
  context.access_authority = std::make_shared<AccessAuthority>(build_access_authority());
  shell_ = std::make_shared<Shell>(platform_, std::move(context),
                                   LaunchKey::from_text("0123456789abcdefghij"), CommandList{});
  // Read before the loop below moves the plugins into the shell.
  plugin_name_ = plugins.front()->name;
  for (auto& plugin : plugins) {
    if (plugin->initialize) {
      auto started = plugin->initialize(*shell_);
      ASSERT_TRUE(started) << started.error();
    }
    shell_->add_plugin(std::move(plugin));
  }
  shell_->start();
  const auto main = open_window_with_view(platform_, *shell_, "main");
  window_ = main.window;
  view_ = main.view;
}

void PluginTest::start(const std::string& command, Json args) {
  start_in(plugin_name_, command, std::move(args));
}

void PluginTest::start_in(const std::string& plugin_name, const std::string& command, Json args) {
  const Plugin* plugin = shell_->find_plugin(plugin_name);
  ASSERT_NE(plugin, nullptr);
  const CommandEntry* entry = find_command(plugin->commands, command);
  ASSERT_NE(entry, nullptr) << command;
  // A fresh object for each call. The responder holds its own reference, so a late answer to an
  // earlier call lands in that call's object, not in this one.
  pending_ = std::make_shared<Pending>();
  CallerView caller{view_, "main", "main"};
  auto responder = [pending = pending_](const CallerView&, std::string_view, Answer answer,
                                        CallbackId, CallbackId) {
    std::lock_guard guard(pending->lock);
    auto& out = pending->answer;
    if (auto* json = std::get_if<ResolvedJson>(&answer)) {
      out = PageAnswer{true, Json::parse(json->text), json->text};
    } else if (auto* rejected = std::get_if<Rejected>(&answer)) {
      out = PageAnswer{false, rejected->value};
    } else {
      out = PageAnswer{true, Json(std::get<ResolvedBytes>(answer).bytes)};
    }
    out->thread = std::this_thread::get_id();
  };
  CommandCall call;
  call.command = command;
  call.body = std::move(args);
  call.view = caller;
  call.authority = shell_->shared_authority();
  {
    // The authority's lock covers only the lookup; the closing brace releases it before the
    // command runs. Without a grant the function returns here, with nothing run and the call left
    // unanswered.
    auto lock = call.authority->lock();
    auto rules = call.authority->match_rules("plugin:" + plugin_name + "|" + command, "main",
                                             "main", CallerOrigin::local());
    ASSERT_TRUE(rules.has_value()) << "not granted: " << command;
    call.rules = *rules;
  }
  CommandReply reply(caller, command, 1, 2, responder);
  auto context =
      std::make_shared<CommandContext>(CommandContext{std::move(call), std::move(reply), shell_});
  run_command(*entry, std::move(context));
}

bool PluginTest::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds without turning
  // the loop. The pause comes only when nothing was waiting to run.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (platform_.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::optional<PageAnswer> PluginTest::answer() {
  auto pending = pending_;
  auto answered = [&] {
    std::lock_guard guard(pending->lock);
    return pending->answer.has_value();
  };
  // The lock must be free while the loop turns, since the responder may run in it and takes the
  // same mutex, which one thread cannot take twice.
  if (!pump_until(answered)) return std::nullopt;
  std::lock_guard guard(pending->lock);
  return pending->answer;
}

bool PluginTest::answered() {
  std::lock_guard guard(pending_->lock);
  return pending_->answer.has_value();
}

bool PluginTest::answered_without_main_loop(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!answered()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

PageAnswer PluginTest::call(const std::string& command, Json args) {
  start(command, std::move(args));
  auto got = answer();
  if (!got) {
    // A missing answer is recorded as a failure without stopping the test, which goes on with a
    // default PageAnswer whose ok is false.
    ADD_FAILURE() << command << " was not answered";
    return {};
  }
  return *got;
}

}  // namespace orvel::test
