// The well-known folders by number (1 to 23), as the path commands, the file-system options
// (`baseDir`) and the file-system scope variables ("$APPDATA" and the rest) name them. The
// layout is the one the page expects on every system: home + "Library/Application Support"
// and so on, not the desktop's XDG folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/core/args.h"
#include "shell/core/settings.h"
#include "shell/support/base/expected.h"

namespace orvel {

enum class BaseFolder {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

inline constexpr int kFirstBaseFolder = 1;
inline constexpr int kLastBaseFolder = 23;

// The error of a folder that this system does not have or that cannot be found.
inline constexpr std::string_view kUnknownPathText = "unknown path";

// The folder for a number: "unknown path" when it has none here. Reads HOME and TMPDIR (and
// the password database) on each call. Any thread.
Expected<std::string> resolve_base_folder(BaseFolder folder, const AppContext& context);

// "$AUDIO" ... "$TEMPLATE" ("$EXE" for Executable, "$APPLOG" for AppLog).
std::string_view base_folder_variable(BaseFolder folder);
// The folder a variable names, matched exactly and with case ("$appdata" is none).
std::optional<BaseFolder> base_folder_from_variable(std::string_view name);

// The pieces resolve_base_folder reads, for tests and for callers that already have them.
// home: HOME when set and not empty, else the password database's entry of the current user.
std::optional<std::string> home_folder();
// TMPDIR when set and not empty, else "/tmp".
std::string temp_folder();
// The resource folder of the running program, worked out once per process from the path of
// its executable (resource_folder_for).
std::optional<std::string> resource_folder();
// The resource folder of an executable: unknown when a component of its path is a symbolic
// link; the executable's own folder when that folder is a CMake build tree (it holds
// CMakeCache.txt); else "../Resources" beside its folder, made canonical, when it exists.
std::optional<std::string> resource_folder_for(const std::string& executable);

// Appends a relative path to a folder with one "/" between them; a path that begins with "/"
// replaces the folder. This platform's path-joining rule.
std::string push_path(std::string base, std::string_view path);

// The argument reader's form: an unsigned number from 1 to 23.
template <>
struct ArgTraits<BaseFolder> {
  static Expected<BaseFolder> from(const Json& v);
};

}  // namespace orvel
