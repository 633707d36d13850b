// The standard application menu: the application menu, File, Edit, View, Window and Help.
#pragma once

#include <string_view>

#include "shell/platform/platform.h"

namespace orvel {

inline constexpr std::string_view kWindowMenuId = "__orvel_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__orvel_help_menu__";

// app_name: the application's name as the system reports it (surrounding white space is
// trimmed); the About item shows it with the version.
platform::MenuDesc default_menu(std::string_view app_name, std::string_view version);

}  // namespace orvel
