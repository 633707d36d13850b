// A shell on the headless platform with the program's real access table, one window "main"
// on the front-end page, a registry of plugins in the program's order and a command handler
// that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/command_bridge.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"

namespace orvel::test {

inline constexpr const char* kKey = "0123456789abcdefghij";
inline constexpr const char* kFront = "https://front.test";
inline constexpr const char* kPage = "https://front.test/tool/index.html";

// What a plugin or the command handler was handed.
struct Taken {
  std::string plugin;  // empty for the command handler
  CommandCall call;
};

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest();
  ~BridgeTest() override;

  // A shell with this authority (the real table unless told otherwise).
  void build(std::shared_ptr<AccessAuthority> authority, const char* app_address = kPage);

  // A second window with its own web view, labelled `label`.
  platform::WebViewId add_view(const std::string& label);

  // Scheme requests with the usual headers, some of which a test may drop or replace.
  static platform::HeaderList headers(const std::string& origin = kFront,
                                      const std::string& content_type = "application/json",
                                      const std::string& key = kKey);
  std::shared_ptr<platform::HeadlessSchemeRequest> post(const std::string& key_path,
                                                        platform::HeaderList h,
                                                        std::string body = "");
  std::shared_ptr<platform::HeadlessSchemeRequest> post(const std::string& key_path,
                                                        const std::string& body = "") {
    return post(key_path, headers(), body);
  }

  // A script message from the main frame (or another frame).
  void message(const std::string& text, const std::string& frame_url = kPage,
               bool main_frame = true);
  static std::string message_text(const std::string& cmd, const std::string& payload = "{}",
                                  const std::string& key = kKey);
  // Scripts evaluated in the main web view so far.
  const std::vector<std::string>& scripts() const;

  platform::HeadlessPlatform platform_;
  std::shared_ptr<Shell> shell_;
  std::shared_ptr<CommandBridge> bridge_;
  platform::WebViewId view_ = 0;
  platform::WindowId window_ = 0;
  std::vector<Taken> taken_;
  // Replies kept by commands that answer later.
  std::vector<CommandReply> kept_;
};

}  // namespace orvel::test
