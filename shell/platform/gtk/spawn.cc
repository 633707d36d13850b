// Starting other programs, detached.

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

namespace {

// The error number behind a failed g_spawn_async.
int spawn_errno(const GError* error) {
  if (error == nullptr || error->domain != G_SPAWN_ERROR) return EIO;
  switch (error->code) {
    case G_SPAWN_ERROR_ACCES:
      return EACCES;
    case G_SPAWN_ERROR_PERM:
      return EPERM;
    case G_SPAWN_ERROR_TOO_BIG:
      return E2BIG;
    case G_SPAWN_ERROR_NOEXEC:
      return ENOEXEC;
    case G_SPAWN_ERROR_NAMETOOLONG:
      return ENAMETOOLONG;
    case G_SPAWN_ERROR_NOENT:
      return ENOENT;
    case G_SPAWN_ERROR_NOMEM:
      return ENOMEM;
    case G_SPAWN_ERROR_NOTDIR:
      return ENOTDIR;
    case G_SPAWN_ERROR_LOOP:
      return ELOOP;
    case G_SPAWN_ERROR_TXTBUSY:
      return ETXTBSY;
    case G_SPAWN_ERROR_IO:
      return EIO;
    case G_SPAWN_ERROR_NFILE:
      return ENFILE;
    case G_SPAWN_ERROR_MFILE:
      return EMFILE;
    case G_SPAWN_ERROR_INVAL:
      return EINVAL;
    case G_SPAWN_ERROR_ISDIR:
      return EISDIR;
    case G_SPAWN_ERROR_LIBBAD:
      return ELIBBAD;
    case G_SPAWN_ERROR_FORK:
      return EAGAIN;
    default:
      return EIO;
  }
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

Status<> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return unexpected(os_error_text(ENOENT));
  if (argv[0].find('/') == std::string::npos) {
    gchar* found = g_find_program_in_path(argv[0].c_str());
    if (found == nullptr) return unexpected(os_error_text(ENOENT));
    g_free(found);
  }
  std::vector<gchar*> args;
  for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
  args.push_back(nullptr);
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child
  // that exits at once, so nothing is left to wait for.
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  GError* error = nullptr;
  if (!g_spawn_async(
          nullptr, args.data(), nullptr, flags, [](gpointer) { setsid(); }, nullptr, nullptr,
          &error)) {
    const int number = spawn_errno(error);
    g_error_free(error);
    return unexpected(os_error_text(number));
  }
  return Ok{};
}

}  // namespace orvel::platform::gtk
