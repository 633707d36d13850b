// Folders and entries: mkdir, remove, rename, copy_file.
#include <sys/stat.h>

#include <cstdio>

#include "shell/plugins/fs/file_copy.h"
#include "shell/plugins/fs/fs_commands.h"
#include "shell/plugins/fs/options.h"
#include "shell/plugins/fs/os_error.h"
#include "shell/support/tasks/task_runtime.h"

namespace orvel::fs {
namespace {

// Main thread.
CommandResult mkdir(CommandContext& c, const FsState& state) {
  auto path = c.args().required<FsPath>("path");
  if (!path) return fail(std::move(path).error());
  // Two layers: the outer one fails on malformed options, the inner one is empty when the page
  // sent none. Only the second case falls back to the defaults below.
  auto options = c.args().optional<MkdirOptions>("options");
  if (!options) return fail(std::move(options).error());
  const MkdirOptions o = options->value_or(MkdirOptions{});
  auto r = resolve_path(c, state, *path, o.base_dir);
  if (!r) return fail(std::move(r).error());
  // Only the nine permission bits pass: 01755 becomes 0755, and without a mode it is 0777. For a
  // single folder the system still takes the umask off.
  const unsigned mode = o.mode.value_or(0777) & 0777;
  // The leading :: is needed, because this function hides the system call of the same name.
  // Without recursive, a missing parent or an entry that exists already is an error (ENOENT,
  // EEXIST).
  const int err = o.recursive.value_or(false) ? make_dirs(r->path, mode)
                                              : (::mkdir(r->path.c_str(), mode) == 0 ? 0 : errno);
  if (err) return fail(path_error("failed to create directory at path", r->path, err));
  return Json(nullptr);
}

// Main thread. Works on the entry itself: a link is removed, not its target. A folder removed
// with everything below it can hold the disk for a second or more, so that part runs on a
// blocking thread, which answers when the whole tree is gone: the page learns of the removal
// only through the answer, as when it ran here.
CommandResult remove(CommandContext& c, const FsState& state) {
  auto path = c.args().required<FsPath>("path");
  if (!path) return fail(std::move(path).error());
  auto options = c.args().optional<RemoveOptions>("options");
  if (!options) return fail(std::move(options).error());
  const RemoveOptions o = options->value_or(RemoveOptions{});
  auto r = resolve_path(c, state, *path, o.base_dir);
  if (!r) return fail(std::move(r).error());
  struct stat st;
  // lstat does not follow a link in the last component, so a link to a folder is not seen as a
  // folder below: it goes to unlink, even with recursive set.
  if (::lstat(r->path.c_str(), &st) != 0) {
    return fail(path_error("failed to get metadata of path", r->path, errno));
  }
  // Captures nothing, so the blocking task can hold a copy and both ways of removing report
  // failures in the same words.
  const auto failed = [](const std::string& where, int err) {
    return path_error("failed to remove path", where, err);
  };
  if (S_ISDIR(st.st_mode) && o.recursive.value_or(false)) {
    // The task outlives this call, so it owns all it uses: the reply is copied and the path moved
    // in. Nothing may refer to c or r from inside it, and r->path must not be read after this
    // line.
    TaskRuntime::shared().spawn_blocking([reply = c.reply, where = std::move(r->path), failed] {
      // A failure names the path the removal was asked for, not the entry inside the tree that
      // stopped it.
      if (int err = remove_tree(where)) return reply.refuse(failed(where, err));
      reply.resolve_value(Json(nullptr));
    });
    // Tells the caller that no answer is ready yet; the task gives it through the reply, once on
    // either branch.
    return Deferred{};
  }
  int err = 0;
  if (S_ISDIR(st.st_mode)) {
    // rmdir takes only an empty folder, so without recursive a folder that still holds entries is
    // refused and stays as it was.
    err = ::rmdir(r->path.c_str()) == 0 ? 0 : errno;
  } else {
    err = ::unlink(r->path.c_str()) == 0 ? 0 : errno;
  }
  if (err) return fail(failed(r->path, err));
  return Json(nullptr);
}

// Main thread.
CommandResult rename(CommandContext& c, const FsState& state) {
  auto old_path = c.args().required<FsPath>("oldPath");
  if (!old_path) return fail(std::move(old_path).error());
  auto new_path = c.args().required<FsPath>("newPath");
  if (!new_path) return fail(std::move(new_path).error());
  auto options = c.args().optional<RenameOptions>("options");
  if (!options) return fail(std::move(options).error());
  const RenameOptions o = options->value_or(RenameOptions{});
  // Each side has its own base folder and passes the scope check by itself; both must pass before
  // anything on the disk changes.
  auto from = resolve_path(c, state, *old_path, o.old_path_base_dir);
  if (!from) return fail(std::move(from).error());
  auto to = resolve_path(c, state, *new_path, o.new_path_base_dir);
  if (!to) return fail(std::move(to).error());
  // Works on the entries themselves, so a link is renamed and not its target. An existing file at
  // the new path is replaced in one step, and a move to another file system fails with EXDEV
  // instead of being copied.
  if (::rename(from->path.c_str(), to->path.c_str()) != 0) {
    return fail("failed to rename old path: " + from->path + " to new path: " + to->path +
                " with error: " + os_error_text(errno));
  }
  return Json(nullptr);
}

// Task thread.
CommandResult copy_file(CommandContext& c, const FsState& state) {
  auto from_path = c.args().required<FsPath>("fromPath");
  if (!from_path) return fail(std::move(from_path).error());
  auto to_path = c.args().required<FsPath>("toPath");
  if (!to_path) return fail(std::move(to_path).error());
  auto options = c.args().optional<CopyOptions>("options");
  if (!options) return fail(std::move(options).error());
  const CopyOptions o = options->value_or(CopyOptions{});
  auto from = resolve_path(c, state, *from_path, o.from_path_base_dir);
  if (!from) return fail(std::move(from).error());
  auto to = resolve_path(c, state, *to_path, o.to_path_base_dir);
  if (!to) return fail(std::move(to).error());
  // The copy opens the forms the scopes matched, while the error text shows the paths as the
  // command names them. The error is already text here, not an errno value.
  if (auto copied = copy_regular_file(from->checked, to->checked); !copied) {
    return fail("failed to copy file from path: " + from->path + ", to path: " + to->path +
                " with error: " + copied.error());
  }
  return Json(nullptr);
}

}  // namespace

CommandList tree_commands(StatePtr state) {
  // Fits a function that needs the plugin state to the one-argument form of a command. The pointer
  // is captured by value, since the parameter is gone by the time a command runs.
  auto with_state = [state](CommandResult (*fn)(CommandContext&, const FsState&)) {
    return [state, fn](CommandContext& c) { return fn(c, *state); };
  };
  return {
      {"mkdir", RunMode::Main, with_state(mkdir)},
      {"remove", RunMode::Main, with_state(remove)},
      {"rename", RunMode::Main, with_state(rename)},
      {"copy_file", RunMode::Blocking, with_state(copy_file)},
  };
}

}  // namespace orvel::fs
