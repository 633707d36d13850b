// The page scripts as the build embedded them from shell/scripts/js/ (one constant per file).
// Templates hold placeholders that template.h fills in.
#pragma once

#include <string_view>

namespace orvel::scripts::js {

extern const std::string_view message_shim;
extern const std::string_view marker;
extern const std::string_view transport;
extern const std::string_view payload;
extern const std::string_view metadata;
extern const std::string_view init_bundle;
extern const std::string_view pattern;
extern const std::string_view ipc;
extern const std::string_view core;
extern const std::string_view event_delivery;
extern const std::string_view shell_link_clicks;
extern const std::string_view dialog;
extern const std::string_view opener_link_clicks;
extern const std::string_view path;
extern const std::string_view event_unlisten;
extern const std::string_view window_drag;
extern const std::string_view webview_print;
extern const std::string_view nav_button;
extern const std::string_view channel_fetch;
extern const std::string_view event_listen;

}  // namespace orvel::scripts::js
