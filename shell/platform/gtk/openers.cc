// Opening URLs, files and folders with other programs, and showing an item in the file
// manager. The openers may be called from any thread; showing an item is for the main thread.

#include <cerrno>
#include <memory>

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

namespace {

// One reveal on its way through the session bus; done is called once.
struct RevealCall {
  std::string path;
  std::function<void(Status<>)> done;
};

// No file manager to ask: open the item's folder itself.
void open_folder(std::unique_ptr<RevealCall> call) {
  gchar* folder = g_path_get_dirname(call->path.c_str());
  spawn_detached_then({"xdg-open", folder}, std::move(call->done));
  g_free(folder);
}

void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return open_folder(std::move(call));
  }
  g_variant_unref(reply);
  call->done(Ok{});
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return open_folder(std::move(call));
  }
  GError* uri_error = nullptr;
  gchar* uri = g_filename_to_uri(call->path.c_str(), nullptr, &uri_error);
  if (uri == nullptr) {
    g_error_free(uri_error);
    g_object_unref(bus);
    return open_folder(std::move(call));
  }
  const gchar* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_show_items, call.release());
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace

void reveal(const std::string& path, std::function<void(Status<>)> done) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new RevealCall{path, std::move(done)});
}

namespace {

class SpawnLauncher final : public Launcher {
 public:
  Status<> open_with_system(const std::string& target) override {
    return spawn_detached({"xdg-open", target});
  }
  Status<> open_with_program(const std::string& target,
                             const std::vector<std::string>& program) override {
    if (program.empty()) return unexpected(os_error_text(ENOENT));
    std::vector<std::string> argv = program;
    argv.push_back(target);
    return spawn_detached(argv);
  }
};

}  // namespace

std::shared_ptr<Launcher> make_launcher() { return std::make_shared<SpawnLauncher>(); }

void GtkPlatform::reveal_in_folder(const std::string& path, std::function<void(Status<>)> done) {
  reveal(path, std::move(done));
}

}  // namespace orvel::platform::gtk
