// Writing: open files and their handles, lengths, whole files from a raw body.
#include <sys/stat.h>

#include "shell/core/handle_table.h"
#include "shell/core/shell.h"
#include "shell/plugins/fs/file_handles.h"
#include "shell/plugins/fs/fs_commands.h"
#include "shell/plugins/fs/open_file.h"
#include "shell/plugins/fs/options.h"
#include "shell/plugins/fs/os_error.h"
#include "shell/plugins/fs/write_body.h"

namespace orvel::fs {
namespace {

// Arguments are read before the path is resolved, so a malformed call is refused without any scope
// check.
Expected<ResolvedPath> path_argument(const CommandContext& c, const FsState& state) {
  auto path = c.args().required<FsPath>("path");
  if (!path) return unexpected(std::move(path).error());
  auto options = c.args().optional<BaseOptions>("options");
  if (!options) return unexpected(std::move(options).error());
  return resolve_path(c, state, *path, options->value_or(BaseOptions{}).base_dir);
}

// Main thread. Creates or truncates, without waiting for a FIFO's reader; the open file goes
// into the web view's handle table.
CommandResult create(CommandContext& c, const FsState& state) {
  auto r = path_argument(c, state);
  if (!r) return fail(std::move(r).error());
  // O_TRUNC empties an existing file at once, before the page has written anything. The checked
  // form is opened and O_NOFOLLOW refuses a link put in its last component since the check; the
  // error text keeps the path as the command names it.
  UniqueFd fd = open_without_waiting(r->checked, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (!fd) return fail(path_error("failed to create file at path", r->path, errno));
  auto file = std::make_shared<OpenFile>(std::move(fd));
  // The number returned is the rid that write and ftruncate look up, in the table of the same web
  // view.
  return Json(c.shell->webview_handles(c.call.view.id)->add(std::move(file)));
}

// Task thread. One write at the file's position; the count the system took.
CommandResult write(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  auto data = c.args().required<std::vector<std::uint8_t>>("data");
  if (!data) return fail(std::move(data).error());
  auto file = c.shell->webview_handles(c.call.view.id)->get<OpenFile>(*rid);
  if (!file) return fail(invalid_rid_text(*rid));
  // Held for the whole write, so that writes and truncations through one handle on several task
  // threads take turns and do not mix at the shared position.
  std::lock_guard guard(file->lock);
  ssize_t n;
  // Only an interrupted call that wrote nothing is repeated. A short write is not continued: if
  // the system takes 4 of 10 bytes, the answer is 4 and the page has to send the other 6.
  do {
    n = ::write(file->fd.get(), data->data(), data->size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail("failed to write bytes to file with error: " + os_error_text(errno));
  return Json(static_cast<std::uint64_t>(n));
}

// Returns 0 or an errno value. A length above the off_t maximum would turn negative in the cast,
// so it is refused first. A length beyond the end of the file extends it with zero bytes.
int truncate_to(int fd, std::uint64_t len) {
  if (len > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EINVAL;
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(len));
  } while (rc < 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// Task thread.
CommandResult ftruncate(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  auto len = c.args().optional<std::uint64_t>("len");
  if (!len) return fail(std::move(len).error());
  auto file = c.shell->webview_handles(c.call.view.id)->get<OpenFile>(*rid);
  if (!file) return fail(invalid_rid_text(*rid));
  std::lock_guard guard(file->lock);
  // Without len the file is emptied. The position does not move: after 10 bytes written through a
  // handle from create and a truncation to 0, the next write lands at offset 10, behind a gap of
  // zeros.
  if (int err = truncate_to(file->fd.get(), len->value_or(0))) {
    return fail("failed to truncate file with error: " + os_error_text(err));
  }
  return Json(nullptr);
}

// Task thread. Opens without creating.
CommandResult truncate(CommandContext& c, const FsState& state) {
  auto path = c.args().required<FsPath>("path");
  if (!path) return fail(std::move(path).error());
  // Read between path and options, so a bad len is reported ahead of bad options.
  auto len = c.args().optional<std::uint64_t>("len");
  if (!len) return fail(std::move(len).error());
  auto options = c.args().optional<BaseOptions>("options");
  if (!options) return fail(std::move(options).error());
  auto r = resolve_path(c, state, *path, options->value_or(BaseOptions{}).base_dir);
  if (!r) return fail(std::move(r).error());
  // Without O_CREAT a missing file is an error, and without O_TRUNC the bytes up to len survive.
  // The descriptor closes when the function returns.
  UniqueFd fd = open_file(r->checked, O_WRONLY | O_NOFOLLOW);
  if (!fd) return fail(path_error("failed to open file at path", r->path, errno));
  if (int err = truncate_to(fd.get(), len->value_or(0))) {
    return fail(path_error("failed to truncate file at path", r->path, err));
  }
  return Json(nullptr);
}

// Task thread. The content is the call's own body, written from where it lies, all or nothing
// (shell/plugins/fs/replace_file.h).
CommandResult write_file(CommandContext& c, const FsState& state) {
  auto request = read_write_request(c.call);
  if (!request) return fail(std::move(request).error());
  // These defaults serve only to find the base folder. write_settings below gets the optional
  // itself, because absent options and present ones differ: options with neither create nor
  // create_new set never create a file, while absent options do.
  const WriteOptions options = request->options.value_or(WriteOptions{});
  auto r = resolve_path(c, state, request->path, options.base_dir);
  if (!r) return fail(std::move(r).error());
  // The bytes lie in the call's body or in request, so both must stay untouched until this
  // returns.
  auto written =
      write_file_bytes(r->checked, request->content(c.call), write_settings(request->options));
  if (!written) {
    // The flag tells a file that could not be opened from one whose writing failed, and picks the
    // text to match.
    const WriteFailure& f = written.error();
    return fail(path_error(
        f.opening ? "failed to open file at path" : "failed to write bytes to file at path",
        r->path, f.error));
  }
  return Json(nullptr);
}

}  // namespace

CommandList write_commands(StatePtr state) {
  // Same adapter as for the folder commands. write and ftruncate go without it: they work on an
  // open handle and check no path.
  auto with_state = [state](CommandResult (*fn)(CommandContext&, const FsState&)) {
    return [state, fn](CommandContext& c) { return fn(c, *state); };
  };
  // Both whole-file commands share one function, as text also arrives as plain bytes. create alone
  // runs on the main thread.
  return {
      {"create", RunMode::Main, with_state(create)},
      {"write", RunMode::Blocking, write},
      {"ftruncate", RunMode::Blocking, ftruncate},
      {"truncate", RunMode::Blocking, with_state(truncate)},
      {"write_file", RunMode::Blocking, with_state(write_file)},
      {"write_text_file", RunMode::Blocking, with_state(write_file)},
  };
}

}  // namespace orvel::fs
