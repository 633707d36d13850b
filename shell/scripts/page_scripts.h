// The scripts the shell injects at document start into every main-frame document, in order:
//   0 message shim, 1 marker, 2 transport (holds the launch key), 3 metadata, 4 init bundle
//   (pattern, ipc, core, event delivery), then the plugin scripts of the registry, in
//   registry order, each wrapped as "(function () { " + script + " })();".
// Rendering is pure; any thread. The run step renders the list once per process.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/launch_key.h"
#include "shell/support/base/expected.h"

namespace orvel::scripts {

// What the page learns about its place and platform.
struct PageScriptSettings {
  std::string window_label = "main";
  std::string webview_label = "main";
  std::string os_name = "macos";
  bool use_https_scheme = false;  // the protocol word: "https" when on, else "http"
  std::string pattern = "brownfield";
  std::string path_separator = "/";
  std::string path_delimiter = ":";
};

// Index of the transport script in the list.
inline constexpr std::size_t kTransportIndex = 2;

// The transport script with the launch key in its own function scope.
Expected<std::string> render_transport(const LaunchKey& key);

// A plugin's page script (its declared body, placeholders filled in), wrapped.
Expected<std::string> render_plugin_script(std::string_view body,
                                           const PageScriptSettings& settings);

// The whole ordered list. `plugins` holds the page-script bodies the plugins declare, in
// registry order; an empty body adds nothing. `transport` is the output of render_transport.
Expected<std::vector<std::string>> render_page_scripts(std::string transport,
                                                       std::span<const std::string_view> plugins,
                                                       const PageScriptSettings& settings = {});

// The four pieces of the init bundle (pattern, ipc, core, event delivery), rendered; exposed so
// tests can run them apart.
Expected<std::vector<std::string>> render_init_pieces(const PageScriptSettings& settings);

}  // namespace orvel::scripts
