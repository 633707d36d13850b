// Reading: whole files, lines, folders, existence.
#include <dirent.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "shell/core/handle_table.h"
#include "shell/core/shell.h"
#include "shell/plugins/fs/bounded_read.h"
#include "shell/plugins/fs/file_handles.h"
#include "shell/plugins/fs/fs_commands.h"
#include "shell/plugins/fs/open_file.h"
#include "shell/plugins/fs/options.h"
#include "shell/plugins/fs/os_error.h"
#include "shell/support/base/utf8.h"

namespace orvel::fs {
namespace {

// The `path` argument with base options, resolved and checked.
Expected<ResolvedPath> path_argument(const CommandContext& c, const FsState& state) {
  auto path = c.args().required<FsPath>("path");
  if (!path) return unexpected(std::move(path).error());
  auto options = c.args().optional<BaseOptions>("options");
  if (!options) return unexpected(std::move(options).error());
  return resolve_path(c, state, *path, options->value_or(BaseOptions{}).base_dir);
}

// Task thread. The whole file in one buffer, sized from the file's length, read in place; no
// more than the file held when opened plus a growing log's margin, or the limit for a file
// without a size (bounded_read.h).
CommandResult read_whole_file(CommandContext& c, const FsState& state) {
  auto r = path_argument(c, state);
  if (!r) return fail(std::move(r).error());
  UniqueFd fd = open_file(r->checked, O_RDONLY | O_NOFOLLOW);
  if (!fd) return fail(path_error("failed to open file at path", r->path, errno));
  auto content = read_to_end(fd.get(), read_limit_of(fd.get()));
  if (!content) {
    return fail("failed to read file as text at path: " + r->path +
                " with error: " + content.error());
  }
  return std::move(*content);
}

// Main thread: the open does not wait for a FIFO's writer; the reads happen on task threads.
CommandResult read_text_file_lines(CommandContext& c, const FsState& state) {
  auto r = path_argument(c, state);
  if (!r) return fail(std::move(r).error());
  UniqueFd fd = open_without_waiting(r->checked, O_RDONLY | O_NOFOLLOW);
  if (!fd) return fail(path_error("failed to open file at path", r->path, errno));
  auto reader = std::make_shared<LineReader>(std::move(fd));
  return Json(c.shell->webview_handles(c.call.view.id)->add(std::move(reader)));
}

// Task thread.
CommandResult read_text_file_lines_next(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  auto handles = c.shell->webview_handles(c.call.view.id);
  auto reader = handles->get<LineReader>(*rid);
  if (!reader) return fail(invalid_rid_text(*rid));
  bool at_end = false;
  auto line = reader->next(at_end);
  if (at_end) handles->close(*rid);
  if (!line) return fail("failed to read line from file with error: " + line.error());
  return std::move(*line);
}

// Task thread. The entries in the system's order, members in the order name, isDirectory,
// isFile, isSymlink (so the reply is written here, not through the sorted JSON value).
CommandResult read_dir(CommandContext& c, const FsState& state) {
  auto r = path_argument(c, state);
  if (!r) return fail(std::move(r).error());
  const auto failed = [&](int err) {
    return fail(path_error("failed to read directory at path", r->path, err));
  };
  UniqueFd fd = open_file(r->checked, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!fd) return failed(errno);
  const int dir_fd = fd.get();
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) return failed(errno);
  (void)fd.release();  // the DIR owns it now
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == ".." || !is_utf8(name)) continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode)   ? DT_DIR
               : S_ISREG(st.st_mode) ? DT_REG
               : S_ISLNK(st.st_mode) ? DT_LNK
                                     : DT_FIFO;
      }
    }
    nlohmann::ordered_json entry;
    entry["name"] = name;
    entry["isDirectory"] = type == DT_DIR;
    entry["isFile"] = type == DT_REG;
    entry["isSymlink"] = type == DT_LNK;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  c.reply.deliver(ResolvedJson{entries.dump()});
  return Deferred{};
}

// Main thread. Follows links: a dangling link does not exist.
CommandResult exists(CommandContext& c, const FsState& state) {
  auto r = path_argument(c, state);
  if (!r) return fail(std::move(r).error());
  struct stat st;
  return Json(::stat(r->path.c_str(), &st) == 0);
}

}  // namespace

CommandList read_commands(StatePtr state) {
  return {
      {"read_file", RunMode::Blocking,
       [state](CommandContext& c) { return read_whole_file(c, *state); }},
      {"read_text_file", RunMode::Blocking,
       [state](CommandContext& c) { return read_whole_file(c, *state); }},
      {"read_text_file_lines", RunMode::Main,
       [state](CommandContext& c) { return read_text_file_lines(c, *state); }},
      {"read_text_file_lines_next", RunMode::Blocking, read_text_file_lines_next},
      {"read_dir", RunMode::Blocking, [state](CommandContext& c) { return read_dir(c, *state); }},
      {"exists", RunMode::Main, [state](CommandContext& c) { return exists(c, *state); }},
  };
}

}  // namespace orvel::fs
