// A shell on the headless platform with the program's access tables and one of the program's
// plugins, one window "main" with its web view, and calls made as the bridge makes them: the
// granted rules attached, the command run as it declares, the answer awaited by turning the
// headless main loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"

namespace orvel::test {

// A call's answer as the page gets it: a resolved JSON value, or a rejection's value.
struct PageAnswer {
  bool ok = false;
  Json value;
  std::string text;        // a resolved JSON value's text as written, member order included
  std::thread::id thread;  // the thread that answered
};

class PluginTest : public ::testing::Test {
 public:
  // A shell whose registry holds this plugin, initialised as the run step does.
  void use(PluginPtr plugin, PluginSettings settings = {});
  // The same with several plugins; calls go to the first unless start_in() names another.
  void use(std::vector<PluginPtr> plugins, PluginSettings settings = {});

  // Starts a call of plugin:NAME|command; answer() then waits for it.
  void start(const std::string& command, Json args);
  // Starts a call of plugin:`plugin`|command.
  void start_in(const std::string& plugin, const std::string& command, Json args);
  // Turns the main loop until the started call is answered (at most a few seconds); nullopt
  // when it is not.
  std::optional<PageAnswer> answer();
  // Whether the started call has been answered, without waiting.
  bool answered();
  // Waits (at most `limit`) for the started call's answer without turning the main loop, so
  // that only a call that needs nothing of the main thread is answered.
  bool answered_without_main_loop(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // start + answer.
  PageAnswer call(const std::string& command, Json args = Json::object());

  // Turns the main loop until `done` holds or time runs out.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));

  platform::HeadlessPlatform platform_;
  std::shared_ptr<Shell> shell_;
  std::string plugin_name_;
  platform::WindowId window_ = 0;
  platform::WebViewId view_ = 0;
  // The started call's answer; the responder may run on a worker thread.
  struct Pending {
    std::mutex lock;
    std::optional<PageAnswer> answer;
  };
  std::shared_ptr<Pending> pending_;
};

}  // namespace orvel::test
