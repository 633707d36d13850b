/*
 * Answers the page's questions about web views: which exist, and where one lies and how large it
 * is. Each handler reads its arguments first, then passes a lambda to answer_from_main, and the
 * shell's web view records are looked up only inside that lambda. Position and size share one
 * getter and differ only in the function that turns the rectangle into JSON.
 */
#include "shell/commands/webview/webview_commands.h"

#include "shell/commands/main_query.h"
#include "shell/commands/window/window_values.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {
namespace {

constexpr std::string_view kWebViewNotFound = "webview not found";

using BoundsFn = OrderedJson (*)(const platform::PixelRect&);

// A getter of the labelled web view's place or size in its window.
CommandFn bounds_getter(BoundsFn form) {
  return [form](CommandContext& c) -> CommandResult {
    auto label = c.args().optional<std::string>("label");
    if (!label) return fail(std::move(label).error());
    std::string name = label->value_or("");
    // Copied out of the context so that the lambda holds its own values and no reference to c.
    const platform::WebViewId caller = c.call.view.id;
    return answer_from_main(c, [form, name, caller](Shell& shell) -> MainAnswer {
      const WebViewRecord* view = nullptr;
      if (name.empty()) {
        view = shell.webview(caller);
      } else {
        // The loop does not stop at a match, so if two views had the same label the later one
        // would be taken.
        for (const auto& [id, v] : shell.webviews())
          if (v.label == name) view = &v;
      }
      if (view == nullptr) return unexpected(std::string(kWebViewNotFound));
      auto bounds = shell.platform().webview_bounds(view->id);
      // A view with a record but no bounds gets the same error text as an unknown label.
      if (!bounds) return unexpected(std::string(kWebViewNotFound));
      return form(*bounds);
    });
  };
}

CommandResult get_all_webviews(CommandContext& c) {
  return answer_from_main(c, [](Shell& shell) -> MainAnswer {
    OrderedJson all = OrderedJson::array();
    for (const auto& [id, v] : shell.webviews()) {
      OrderedJson entry;
      entry["window_label"] = v.window_label;
      entry["label"] = v.label;
      all.push_back(std::move(entry));
    }
    return all;
  });
}

}  // namespace

PluginPtr create_webview_part() {
  return make_plugin("webview",
                     {
                         {"get_all_webviews", RunMode::Task, get_all_webviews},
                         {"webview_position", RunMode::Task, bounds_getter(pixel_position)},
                         {"webview_size", RunMode::Task, bounds_getter(pixel_size)},
                     },
                     scripts::js::webview_print);
}

}  // namespace orvel
