/*
 * Answers the page's path commands. The handlers read their arguments, stop at the first bad one
 * with its error, and leave the path work to path_rules. Two need more than their arguments:
 * resolve_directory finds a base folder through the shell's context, and resolve starts from the
 * process's current directory. create_path_part binds the handlers to their command names.
 */
#include "shell/commands/path/path_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/commands/path/path_rules.h"
#include "shell/core/base_folder.h"
#include "shell/core/shell.h"
#include "shell/scripts/embedded_js.h"
#include "shell/support/base/os_error.h"

namespace orvel {
namespace {

namespace rules = path_rules;

// A string result, or the error text for the page.
CommandResult answer(Expected<std::string> r) {
  if (!r) return fail(std::move(r).error());
  return Json(std::move(*r));
}

CommandResult resolve_directory(CommandContext& c) {
  auto args = c.args();
  auto directory = args.required<BaseFolder>("directory");
  if (!directory) return fail(std::move(directory).error());
  auto path = args.optional<std::string>("path");
  if (!path) return fail(std::move(path).error());
  auto folder = resolve_base_folder(*directory, c.shell->context());
  if (!folder) return fail(std::move(folder).error());
  // Without a path the folder itself is the answer.
  if (!*path) return Json(std::move(*folder));
  // Only the resource folder gets the rewriting below; for the others the path goes to push_path
  // as the page gave it.
  if (*directory != BaseFolder::Resource) return Json(push_path(std::move(*folder), **path));
  // Below the resource folder nothing may climb out: "..", the root and "." are rewritten.
  std::string inside = rules::resource_relative(**path);
  // Nothing is left to add, so the folder is returned as it is and push_path gets no empty part.
  if (inside.empty()) return Json(std::move(*folder));
  return Json(push_path(std::move(*folder), inside));
}

Expected<std::string> current_dir() {
  // The buffer starts at 256 bytes and doubles to 512, 1024 and so on for as long as getcwd
  // reports ERANGE, its sign that the path does not fit.
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // Cuts the buffer to the terminated string getcwd wrote; otherwise the unused zero bytes
      // would be part of the result.
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) {
      // Saved at once, because building the message may change errno.
      int err = errno;
      return unexpected("failed to read current dir: " + os_error_text(err));
    }
    buffer.resize(buffer.size() * 2);
  }
}

CommandResult resolve(CommandContext& c) {
  auto paths = c.args().required<std::vector<std::string>>("paths");
  if (!paths) return fail(std::move(paths).error());
  // Read anew for each call, so the result follows a change of the process's directory.
  auto cwd = current_dir();
  if (!cwd) return fail(std::move(cwd).error());
  return Json(rules::resolve(*cwd, *paths));
}

CommandResult normalize(CommandContext& c) {
  auto path = c.args().required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  return Json(rules::normalize(*path));
}

CommandResult join(CommandContext& c) {
  auto paths = c.args().required<std::vector<std::string>>("paths");
  if (!paths) return fail(std::move(paths).error());
  return Json(rules::join(*paths));
}

CommandResult dirname(CommandContext& c) {
  auto path = c.args().required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  // The rules for dirname, extname and basename can fail, so their results go through answer;
  // those of normalize and join are returned directly.
  return answer(rules::dirname(*path));
}

CommandResult extname(CommandContext& c) {
  auto path = c.args().required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  return answer(rules::extname(*path));
}

CommandResult basename(CommandContext& c) {
  auto args = c.args();
  auto path = args.required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  auto ext = args.optional<std::string>("ext");
  if (!ext) return fail(std::move(ext).error());
  // An absent ext is passed on as an empty string, so the rule has no separate case for it.
  return answer(rules::basename(*path, ext->value_or("")));
}

CommandResult is_absolute(CommandContext& c) {
  auto path = c.args().required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  return Json(rules::is_absolute(*path));
}

}  // namespace

PluginPtr create_path_part() {
  // The handlers are local to this file, so this table is the only way to them; a new command
  // needs its row here.
  return make_plugin("path",
                     {
                         {"resolve_directory", RunMode::Main, resolve_directory},
                         {"resolve", RunMode::Main, resolve},
                         {"normalize", RunMode::Main, normalize},
                         {"join", RunMode::Main, join},
                         {"dirname", RunMode::Main, dirname},
                         {"extname", RunMode::Main, extname},
                         {"basename", RunMode::Main, basename},
                         {"is_absolute", RunMode::Main, is_absolute},
                     },
                     scripts::js::path);
}

}  // namespace orvel
