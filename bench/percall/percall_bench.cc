// One call through CommandBridge::handle_call on the headless platform, with the program's own
// access tables and command handler: classification of the caller, the launch key, the access
// check and routing, up to the answer handed to the transport (which here only counts it). Each
// iteration also builds the parsed call, as a transport would. And the same call whole through
// each transport: read from its wire form, answered in its own (the message's reply script is
// kept by the headless platform, which forgets it at once).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "shell/bridge/command_bridge.h"
#include "shell/core/shell.h"
#include "shell/platform/headless/headless_platform.h"
#include "tests/unit/support/program_shell.h"

namespace {

using namespace orvel;

constexpr const char* kKey = "0123456789abcdefghij";
constexpr const char* kFrontend = "https://localhost:18643/tool/index.html";

// The shell with the program's handler, a stand-in "fs" plugin that answers at once, and the
// window "main" with its web view.
struct Bench {
  Bench() {
    shell = orvel::test::make_program_shell(platform, kFrontend, kKey);
    shell->add_plugin(make_plugin(
        "fs",
        {{"read_file", RunMode::Main, [](CommandContext&) -> CommandResult { return Json(); }}}));
    shell->start();
    bridge = CommandBridge::install(*shell);
    platform::WindowDesc ws;
    ws.label = "main";
    const auto window = platform.create_window(ws).value();
    shell->add_window({window, "main"});
    platform::WebViewDesc vs;
    vs.label = "main";
    view = platform.create_webview(window, vs).value();
    shell->add_webview({view, "main", "main", window});
  }

  void run(benchmark::State& state, const std::string& command, const std::string& origin) {
    const auto from = Url::parse(origin).value();
    benchmark::IterationCount answers = 0;
    const Responder responder = [&answers](const CallerView&, std::string_view, Answer, CallbackId,
                                           CallbackId) { ++answers; };
    for (auto _ : state) {
      bridge::ParsedCall call;
      call.command = command;
      call.body = Json::object();
      call.ok = 1;
      call.err = 2;
      call.launch_key = kKey;
      call.caller = from;
      bridge->handle_call(std::move(call), view, responder);
    }
    if (answers != state.iterations()) state.SkipWithError("a call was not answered");
  }

  platform::HeadlessPlatform platform;
  std::shared_ptr<Shell> shell;
  std::shared_ptr<CommandBridge> bridge;
  WebViewId view = 0;
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_GrantedPluginKey(benchmark::State& state) {
  bench().run(state, "plugin:fs|read_file", kFrontend);
}
BENCHMARK(BM_GrantedPluginKey);

void BM_RefusedPluginKey(benchmark::State& state) {
  bench().run(state, "plugin:fs|open", kFrontend);
}
BENCHMARK(BM_RefusedPluginKey);

void BM_RemoteCallerRefused(benchmark::State& state) {
  bench().run(state, "plugin:fs|read_file", "https://elsewhere.test/page.html");
}
BENCHMARK(BM_RemoteCallerRefused);

void BM_GetVersion(benchmark::State& state) { bench().run(state, "get_version", kFrontend); }
BENCHMARK(BM_GetVersion);

void BM_WholeSchemeCall(benchmark::State& state) {
  Bench& b = bench();
  const platform::HeaderList headers = {{"Content-Type", "application/json"},
                                        {"Orvel-Callback", "11"},
                                        {"Orvel-Error", "12"},
                                        {"Orvel-Invoke-Key", kKey},
                                        {"Origin", "https://localhost:18643"}};
  const std::string body = R"({"path":"/tmp/a.txt"})";
  for (auto _ : state) {
    auto r = b.platform.inject_scheme_request(b.view, "POST",
                                              "ipc://localhost/plugin%3Afs%7Cread_file", headers,
                                              std::vector<std::uint8_t>(body.begin(), body.end()));
    if (r->status() != 200) {
      state.SkipWithError("the call was not answered");
      break;
    }
  }
}
BENCHMARK(BM_WholeSchemeCall);

void BM_WholeMessageCall(benchmark::State& state) {
  Bench& b = bench();
  const std::string text =
      std::string(R"({"cmd":"plugin:fs|read_file","callback":11,"error":12,)") +
      R"("payload":{"path":"/tmp/a.txt"},"options":{},"__ORVEL_INVOKE_KEY__":")" + kKey + "\"}";
  for (auto _ : state) {
    b.platform.post_message("ipc", b.view, kFrontend, true, text);
    const auto* view = b.platform.webview(b.view);
    if (view == nullptr || view->evaluated.size() != 1) {
      state.SkipWithError("the call was not answered");
      break;
    }
    b.platform.forget_scripts(b.view);
  }
}
BENCHMARK(BM_WholeMessageCall);

}  // namespace
