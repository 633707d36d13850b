// Opening URLs, files and folders with other programs (see services.cc). Main thread only.

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

Status<> GtkPlatform::open_with_system(const std::string& url_or_path) {
  auto uri = to_uri(url_or_path);
  if (!uri) return unexpected(uri.error());
  return open_uri(*uri);
}

Status<> GtkPlatform::open_with_program(const std::string& target, const std::string& program) {
  return spawn_detached(program, target);
}

Status<> GtkPlatform::reveal_in_folder(const std::string& path) { return reveal(path); }

}  // namespace orvel::platform::gtk
