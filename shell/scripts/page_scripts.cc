/*
 * Renders the embedded templates into the ordered list of scripts for a page. The transport script
 * is rendered on its own from the launch key and passed in finished; render_page_scripts adds the
 * metadata, the init bundle and the plugin scripts. The bundle takes two passes: its pieces are
 * rendered first, then placed in the outer template. The first template that fails ends the work,
 * and its error is returned instead of a partial list.
 */
#include "shell/scripts/page_scripts.h"

#include "shell/scripts/embedded_js.h"
#include "shell/scripts/template.h"

namespace orvel::scripts {
namespace {

// The function scope keeps a script's `var` and function declarations out of the page's globals. A
// body must not end in a "//" comment without a line break, or the closing text would become part
// of that comment.
std::string wrap(std::string_view body) { return "(function () { " + std::string(body) + " })();"; }

Expected<std::string> render_metadata(const PageScriptSettings& s) {
  // dump() supplies the quotes and escapes, so the label main arrives as "main" and a quote inside
  // a label cannot end the literal early.
  const Placeholder values[] = {raw("window_label", Json(s.window_label).dump()),
                                raw("webview_label", Json(s.webview_label).dump())};
  return render(js::metadata, values);
}

}  // namespace

Expected<std::string> render_transport(const LaunchKey& key) {
  const Placeholder values[] = {value("invoke_key", Json(key.text())),
                                raw("process_ipc_message_fn", std::string(js::payload))};
  return render(js::transport, values);
}

Expected<std::vector<std::string>> render_init_pieces(const PageScriptSettings& s) {
  const Placeholder values[] = {
      value("pattern", Json{{"pattern", s.pattern}}),
      value("os_name", Json(s.os_name)),
      value("protocol", Json(s.use_https_scheme ? "https" : "http")),
  };
  std::vector<std::string> pieces;
  // The order is a contract with render_page_scripts, which picks the pieces by index 0 to 3.
  // Change both together. All pieces get the same set of values.
  for (std::string_view piece : {js::pattern, js::ipc, js::core, js::event_delivery}) {
    auto text = render(piece, values);
    if (!text) return unexpected(std::move(text).error());
    pieces.push_back(std::move(*text));
  }
  return pieces;
}

Expected<std::string> render_plugin_script(std::string_view body, const PageScriptSettings& s) {
  const Placeholder values[] = {value("sep", Json(s.path_separator)),
                                value("delimiter", Json(s.path_delimiter))};
  auto text = render(body, values);
  if (!text) return unexpected(std::move(text).error());
  return wrap(*text);
}

Expected<std::vector<std::string>> render_page_scripts(std::string transport,
                                                       std::span<const std::string_view> plugins,
                                                       const PageScriptSettings& s) {
  auto metadata = render_metadata(s);
  if (!metadata) return unexpected(std::move(metadata).error());
  auto pieces = render_init_pieces(s);
  if (!pieces) return unexpected(std::move(pieces).error());
  // Freezing Object.prototype is off in this program, so its line is empty.
  const Placeholder bundle_values[] = {raw("freeze_prototype", ""), raw("pattern", (*pieces)[0]),
                                       raw("ipc", (*pieces)[1]), raw("core", (*pieces)[2]),
                                       raw("event_delivery", (*pieces)[3])};
  // The pieces go in as raw code, since their own placeholders were filled in by
  // render_init_pieces.
  auto bundle = render(js::init_bundle, bundle_values);
  if (!bundle) return unexpected(std::move(bundle).error());

  std::vector<std::string> scripts;
  // Five fixed scripts come before the plugins, so three plugins reserve room for eight. Skipped
  // plugins merely leave spare capacity.
  scripts.reserve(5 + plugins.size());
  scripts.emplace_back(js::message_shim);
  scripts.emplace_back(js::marker);
  scripts.push_back(std::move(transport));
  scripts.push_back(std::move(*metadata));
  scripts.push_back(std::move(*bundle));
  for (std::string_view body : plugins) {
    // A plugin without a page script has an empty body, as the opener does when link interception
    // is off. Skipping it avoids adding an empty wrapper function.
    if (body.empty()) continue;
    auto script = render_plugin_script(body, s);
    if (!script) return unexpected(std::move(script).error());
    scripts.push_back(std::move(*script));
  }
  return scripts;
}

}  // namespace orvel::scripts
