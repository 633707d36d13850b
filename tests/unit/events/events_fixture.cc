/*
 * Builds a running shell on a headless platform for each test and plays the page's side of its
 * command protocol. The constructor gives the shell its parts, starts it, installs the bridge and
 * then opens the main window. A call posts a request to the shell's scheme and runs the platform's
 * queue until the answer is there. Scripts evaluated on the way pile up in their web view, where
 * the tests read them.
 */
#include "tests/unit/events/events_fixture.h"

#include <chrono>
#include <thread>

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "shell/commands/shell_parts.h"
#include "tests/unit/support/window_with_view.h"

namespace orvel::test {

EventsTest::EventsTest() {
  AppContext context;
  context.settings.frontend.release_address =
      Url::parse(std::string(kEventsFront) + "/tool/index.html").value();
  context.access_authority = std::make_shared<AccessAuthority>(build_access_authority());
  shell_ = std::make_shared<Shell>(platform_, std::move(context), LaunchKey::from_text(kEventsKey),
                                   CommandList{});
  // A part's initialize hook is optional. It runs before the shell takes the part over, and
  // start() comes after the last one.
  for (auto& part : create_shell_parts()) {
    if (part->initialize) {
      EXPECT_TRUE(part->initialize(*shell_));
    }
    shell_->add_plugin(std::move(part));
  }
  shell_->start();
  bridge_ = CommandBridge::install(*shell_);
  const auto main = open_window_with_view(platform_, *shell_, "main",
                                          std::string(kEventsFront) + "/tool/index.html");
  window_ = main.window;
  view_ = main.view;
}

// Queued work may still need the bridge or the shell, so it runs before either is taken down.
EventsTest::~EventsTest() {
  platform_.run_pending();
  bridge_.reset();
  shell_->shut_down();
}

platform::WebViewId EventsTest::add_view(const std::string& label) {
  return open_window_with_view(platform_, *shell_, label,
                               std::string(kEventsFront) + "/tool/index.html")
      .view;
}

std::shared_ptr<platform::HeadlessSchemeRequest> EventsTest::call(const std::string& key,
                                                                  const std::string& body,
                                                                  platform::HeaderList extra,
                                                                  platform::WebViewId view) {
  // Only these two marks are escaped: `plugin:event|emit` becomes `plugin%3Aevent%7Cemit`.
  std::string path;
  for (char c : key) {
    if (c == ':')
      path += "%3A";
    else if (c == '|')
      path += "%7C";
    else
      path += c;
  }
  platform::HeaderList h = {{"Content-Type", "application/json"},
                            {"Orvel-Callback", "11"},
                            {"Orvel-Error", "12"},
                            {"Orvel-Invoke-Key", kEventsKey},
                            {"Origin", kEventsFront}};
  for (auto& e : extra) h.push_back(std::move(e));
  auto r =
      platform_.inject_scheme_request(view == 0 ? view_ : view, "POST", "ipc://localhost/" + path,
                                      std::move(h), Bytes(body.begin(), body.end()));
  settle(r);
  return r;
}

void EventsTest::settle(const std::shared_ptr<platform::HeadlessSchemeRequest>& r) {
  // The limit ends the wait for a request that gets no answer; answer() then reports "unanswered".
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!r->finished() && std::chrono::steady_clock::now() < deadline) {
    // Sleeps only when the queue was empty, which gives worker threads time to finish.
    if (platform_.run_pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more round for work that was queued along with the answer.
  platform_.run_pending();
}

std::string EventsTest::answer(const std::shared_ptr<platform::HeadlessSchemeRequest>& r) {
  if (!r->finished()) return "unanswered";
  return (r->response_header("Orvel-Response") == "ok" ? "ok " : "error ") + r->response_text();
}

const std::vector<std::string>& EventsTest::scripts(platform::WebViewId view) const {
  return platform_.webview(view == 0 ? view_ : view)->evaluated;
}

}  // namespace orvel::test
