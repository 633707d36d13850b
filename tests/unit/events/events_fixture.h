// A shell on the headless platform with the shell's real parts (event and channel among them)
// behind the program's access table, one window "main" with its web view "main" on the
// front-end page, and the bridge installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/bridge/command_bridge.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"
#include "tests/unit/page_calls.h"

namespace orvel::test {

inline constexpr const char* kEventsKey = "0123456789abcdefghij";
inline constexpr const char* kEventsFront = "https://front.test";

class EventsTest : public ::testing::Test {
 protected:
  EventsTest();
  ~EventsTest() override;

  // Another window with one web view, both labelled `label`.
  platform::WebViewId add_view(const std::string& label);

  // A scheme call of `key` (not yet percent-encoded) from `view` with a JSON body and extra
  // headers; the answer is delivered once the queued work has run.
  std::shared_ptr<platform::HeadlessSchemeRequest> call(const std::string& key,
                                                        const std::string& body = "{}",
                                                        platform::HeaderList extra = {},
                                                        platform::WebViewId view = 0);
  // Runs queued main-thread work until the request is answered (tasks finish on workers).
  void settle(const std::shared_ptr<platform::HeadlessSchemeRequest>& r);
  // The call's answer: "ok <body>" or "error <body>".
  static std::string answer(const std::shared_ptr<platform::HeadlessSchemeRequest>& r);

  // Scripts evaluated in a web view so far (the main one by default).
  const std::vector<std::string>& scripts(platform::WebViewId view = 0) const;

  platform::HeadlessPlatform platform_;
  std::shared_ptr<Shell> shell_;
  std::shared_ptr<CommandBridge> bridge_;
  platform::WindowId window_ = 0;
  platform::WebViewId view_ = 0;
};

}  // namespace orvel::test
