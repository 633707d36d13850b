// A window and its one web view, both under one label, made on the platform and registered
// with the shell as the run step does for a window of the settings. Test thread (the headless
// platform's main thread).
#pragma once

#include <string>

#include "shell/core/shell.h"
#include "shell/platform/platform.h"

namespace orvel::test {

struct WindowWithView {
  platform::WindowId window = 0;
  platform::WebViewId view = 0;
};

inline WindowWithView open_window_with_view(platform::Platform& platform, Shell& shell,
                                            const std::string& label, const std::string& url = {},
                                            const std::string& title = {}) {
  platform::WindowDesc ws;
  ws.label = label;
  ws.title = title;
  WindowWithView opened;
  opened.window = platform.create_window(ws).value();
  shell.add_window({opened.window, label});
  platform::WebViewDesc vs;
  vs.label = label;
  vs.url = url;
  opened.view = platform.create_webview(opened.window, vs).value();
  shell.add_webview({opened.view, label, label, opened.window});
  return opened;
}

}  // namespace orvel::test
