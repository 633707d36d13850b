// Runs the rendered page scripts in node against a small stand-in for the browser
// (node/page_harness.js): globals, read-only properties, the transports, payloads, callbacks,
// the plugin scripts and the back/forward button script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/bridge/message.h"
#include "shell/core/command.h"
#include "shell/events/channel_scripts.h"
#include "shell/events/emit.h"
#include "shell/platform/page_batch.h"
#include "shell/scripts/nav_button.h"
#include "shell/scripts/page_scripts.h"
#include "tests/unit/scripts/program_scripts.h"

namespace orvel::scripts {
namespace {

const LaunchKey kKey = LaunchKey::from_text("rTz9.Wq+1&k<B)x]0aZ=");

// Renders the harness input once per process and returns its path; later cases reuse the same
// file. The process id in the name keeps test processes running side by side from overwriting each
// other's input.
std::string rendered_file() {
  static const std::string path = [] {
    auto page = render_page_scripts(*render_transport(kKey), program_page_scripts());
    auto pieces = render_init_pieces({});
    platform::NavButtonEvent press;
    // Buttons are numbered as in the DOM, 3 for back and 4 for forward. The buttons mask holds
    // those still down, so it is 8 (bit 3) during the press and 0 after the release.
    press.button = 3;
    press.pressed = true;
    press.x = -3.5;
    press.y = 7.9;
    press.buttons = 8;
    press.click_count = 2;
    press.ctrl = press.shift = true;
    // The releases are copies, so position, click count and modifiers stay the same and just the
    // button state differs.
    platform::NavButtonEvent back_release = press;
    back_release.pressed = false;
    back_release.buttons = 0;
    platform::NavButtonEvent forward_release = back_release;
    forward_release.button = 4;
    // Replies, an event and channel messages, joined as the GTK platform joins the batch
    // scripts of one turn; and a reply whose value keeps a script of its own.
    platform::PendingBatches pending;
    // Channel 13 sends messages 0 and 1 and then ends with 2, with a rejected reply in between, so
    // the batch mixes kinds and its order can be checked.
    for (const std::string& script : {
             bridge::reply_script(ResolvedJson{R"({"n":1})"}, 11, 12),
             delivery_script("ping", R"({"p":2})", {1, 2}),
             channel_bytes_script(13, Bytes{1, 2, 255}, 0),
             channel_json_script(13, "\"x\"", 1),
             bridge::reply_script(Rejected{Json("no")}, 21, 22),
             channel_end_script(13, 2),
         })
      EXPECT_TRUE(platform::add_to_batch(pending, 1, script)) << script;
    const std::string alone =
        bridge::reply_script(ResolvedJson{R"({"__proto__":{"z":1}})"}, 31, 32);
    // False means the script was not taken into the batch and has to be run separately, so the
    // harness receives it under its own entry.
    EXPECT_FALSE(platform::add_to_batch(pending, 1, alone));
    Json doc = {{"key", kKey.text()},
                {"batch", *platform::take_batch(pending, 1)},
                {"alone", alone},
                {"page", *page},
                {"pieces", *pieces},
                {"nav",
                 {{"back_press", nav_button_script(press)},
                  {"back_release", nav_button_script(back_release)},
                  {"forward_release", nav_button_script(forward_release)}}}};
    auto file = std::filesystem::temp_directory_path() /
                ("orvel-page-scripts-" + std::to_string(::getpid()) + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // node opens it.
    std::ofstream(file) << doc.dump();
    return file.string();
  }();
  return path;
}

// The parameter is the name of a harness case and goes to node as the last argument.
class InNode : public testing::TestWithParam<const char*> {};

TEST_P(InNode, Holds) {
  // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing; such a machine
  // skips the cases instead of failing them.
  if (std::string(ORVEL_NODE).empty() || std::string(ORVEL_NODE).ends_with("NOTFOUND"))
    GTEST_SKIP() << "node is not installed";
  // Error output is merged in, so a script error from node appears in the failure message.
  const std::string command = std::string(ORVEL_NODE) + " " + ORVEL_PAGE_HARNESS + " " +
                              rendered_file() + " " + GetParam() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buffer{};
  // Reads until fread returns 0, so node can finish writing before the pipe is closed.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  // An exit status of 0 is not enough: the harness must also report ok, and a stray warning in the
  // merged output fails the case.
  EXPECT_EQ(output, "ok\n");
}

// Each name becomes a test with its own node process, so no page state carries over between cases.
// A case added to the harness runs once it is named here.
INSTANTIATE_TEST_SUITE_P(PageScripts, InNode,
                         testing::Values("globals_are_read_only", "key_stays_in_the_transport",
                                         "scheme_request_and_reply",
                                         "concurrent_replies_by_content_type", "payload_forms",
                                         "fallback_to_messages", "message_text_is_the_serialised_message",
                                         "unknown_callback_warns",
                                         "callback_ids_never_clash", "calls_wait_for_ipc",
                                         "events_delivery_and_unregister",
                                         "batch_runs_each_entry_in_order", "dialog_print_and_drag",
                                         "link_clicks", "nav_buttons"));

}  // namespace
}  // namespace orvel::scripts
