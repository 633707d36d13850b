// The bridge's way back to the page from any thread: the platform and the main thread's id,
// cut when the bridge goes away so that late replies from tasks are dropped.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shell/bridge/command_bridge.h"
#include "shell/platform/platform.h"

namespace orvel {

struct CommandBridge::PageLink {
  PageLink(platform::Platform* p, std::thread::id main) : platform(p), main_thread(main) {}

  // Evaluates the script in the web view's main frame if the view still exists: at once on the
  // main thread, posted to it from any other thread.
  static void evaluate(const std::shared_ptr<PageLink>& link, platform::WebViewId view,
                       std::string script) {
    if (std::this_thread::get_id() == link->main_thread) {
      link->evaluate_here(view, script);
      return;
    }
    std::lock_guard<std::mutex> guard(link->lock);
    if (link->platform == nullptr) return;
    link->platform->post_to_main(
        [link, view, s = std::move(script)] { link->evaluate_here(view, s); });
  }

  // Main thread. The link is cut on the main thread too, so reading it here needs no lock.
  void evaluate_here(platform::WebViewId view, const std::string& script) const {
    if (platform != nullptr && platform->webview_exists(view))
      platform->evaluate_script(view, script);
  }

  // Main thread.
  void cut() {
    std::lock_guard<std::mutex> guard(lock);
    platform = nullptr;
  }

  std::mutex lock;
  platform::Platform* platform;
  std::thread::id main_thread;
};

}  // namespace orvel
