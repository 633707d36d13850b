/*
 * Opens files and links in other programs, puts HTML and images on the clipboard, reads images
 * back, and shows message and file dialogs. Opening ends in open_uri, which reveal also falls back
 * on when the file manager does not answer over D-Bus. Clipboard HTML is handed out on request
 * from a heap copy that lives until GTK drops it. The dialogs that do not block share one heap
 * record between their response and destroy handlers: whichever comes first gives the answer, and
 * the destroy handler frees the record.
 */
#include "shell/platform/gtk/services.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace orvel::platform::gtk {

namespace {

// Takes ownership of the error: the text is copied before the error is freed, so the caller must
// not touch it afterwards. Null is accepted and gives a general text.
std::string take_error(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return message;
}

}  // namespace

// ---- opening things ---------------------------------------------------------------------------

Expected<std::string> to_uri(const std::string& url_or_path) {
  // Text that starts with a URI scheme passes through unchanged. Anything else is a path, made
  // absolute against the current directory first because g_filename_to_uri refuses relative ones.
  if (g_uri_peek_scheme(url_or_path.c_str()) != nullptr) return url_or_path;
  gchar* absolute = g_canonicalize_filename(url_or_path.c_str(), nullptr);
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(absolute, nullptr, &error);
  g_free(absolute);
  if (uri == nullptr) return unexpected(take_error(error));
  std::string out(uri);
  g_free(uri);
  return out;
}

// Success means only that the program was started; its exit status is never seen. The argument
// goes to the program as a single word, with no shell to split or expand it.
Status<> spawn_detached(const std::string& program, const std::string& argument) {
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), const_cast<gchar*>(argument.c_str()),
                   nullptr};
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an intermediate child
  // that exits at once, so nothing is left to wait for.
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  GError* error = nullptr;
  // The callback runs in the child between fork and exec, where only async-signal-safe calls such
  // as setsid are allowed. The new session cuts the program off from the shell's terminal and its
  // signals. A failed exec is also reported through error.
  if (!g_spawn_async(
          nullptr, argv, nullptr, flags, [](gpointer) { setsid(); }, nullptr, nullptr, &error)) {
    return unexpected(take_error(error));
  }
  return Ok{};
}

Status<> open_uri(const std::string& uri) {
  // Only the presence of the program matters here: the path found is freed and the spawn searches
  // PATH again. If xdg-open exists but cannot be started, that error is returned and GIO's default
  // handler is not tried.
  if (gchar* opener = g_find_program_in_path("xdg-open")) {
    g_free(opener);
    return spawn_detached("xdg-open", uri);
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return unexpected(take_error(error));
  }
  return Ok{};
}

// Asks the file manager to show the item selected in its folder, and otherwise opens the
// containing folder without selecting anything. The D-Bus calls are synchronous, so the calling
// thread waits, up to 2000 ms for the ShowItems reply.
Status<> reveal(const std::string& path) {
  auto uri = to_uri(path);
  if (!uri) return unexpected(uri.error());
  GError* error = nullptr;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
    const gchar* uris[] = {uri->c_str(), nullptr};
    // "^as" takes the null-terminated array and "s" the startup id, left empty. The floating
    // variant is consumed by the call.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return Ok{};
    }
  }
  // Set either by the failed connection or by the failed call. It is dropped because the fallback
  // has an outcome of its own.
  if (error != nullptr) g_error_free(error);
  // No file manager to ask: open the folder itself.
  gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
  // For "/home/u/a.txt" this is "/home/u". The path is made absolute first, since the directory
  // name of a bare "a.txt" would be just ".".
  gchar* folder = g_path_get_dirname(absolute);
  auto folder_uri = to_uri(folder);
  g_free(folder);
  g_free(absolute);
  if (!folder_uri) return unexpected(folder_uri.error());
  return open_uri(*folder_uri);
}

// ---- clipboard --------------------------------------------------------------------------------

namespace {

// These numbers are registered with the targets and come back as info in give_html, telling it
// which form is wanted.
enum : guint { kHtmlTarget = 1, kTextTarget = 2 };

// Held by the clipboard through a raw pointer: give_html reads it for each request and drop_html
// deletes it once the contents are replaced or cleared.
struct HtmlContent {
  std::string html;
  std::optional<std::string> alt_text;
};

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Called when someone pastes, possibly long after clipboard_set_html has returned, and possibly
// several times, so it must leave the content intact.
void give_html(GtkClipboard*, GtkSelectionData* data, guint info, gpointer content) {
  const auto* c = static_cast<const HtmlContent*>(content);
  if (info == kHtmlTarget) {
    // The 8 is the number of bits per unit, marking the data as plain bytes. The length is passed
    // explicitly, so no terminating NUL is needed.
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(c->html.data()),
                           static_cast<gint>(c->html.size()));
  } else if (c->alt_text) {
    // GTK converts the UTF-8 text to whichever text target was asked for.
    gtk_selection_data_set_text(data, c->alt_text->c_str(), static_cast<gint>(c->alt_text->size()));
  }
}

void drop_html(GtkClipboard*, gpointer content) { delete static_cast<HtmlContent*>(content); }

// Leaves the selection data unset, so a request gets no data.
void give_nothing(GtkClipboard*, GtkSelectionData*, guint, gpointer) {}

}  // namespace

Status<> clipboard_set_html(const std::string& html, const std::optional<std::string>& alt_text) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtmlTarget);
  // Text targets are offered only when there is text to give; otherwise a plain-text reader would
  // choose a form that give_html cannot fill.
  if (alt_text) gtk_target_list_add_text_targets(list, kTextTarget);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  auto* content = new HtmlContent{html, alt_text};
  const bool ok = gtk_clipboard_set_with_data(clipboard(), targets, static_cast<guint>(count),
                                              give_html, drop_html, content);
  gtk_target_table_free(targets, count);
  if (!ok) {
    // When GTK refuses the data it ignores the callbacks too, so drop_html will not run and the
    // content has to be deleted here.
    delete content;
    return unexpected(std::string("the clipboard did not take the HTML"));
  }
  return Ok{};
}

Status<> clipboard_set_image(const RgbaImage& image) {
  // Zero sizes are ruled out first because the next test divides by the width. The limits keep
  // width * height * 4 within an int, which GdkPixbuf uses for sizes and row strides: at width
  // 1000 the height may be at most 536870. The buffer must then hold exactly four bytes per pixel.
  if (image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 ||
      image.height > INT_MAX / image.width / 4 ||
      image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return unexpected(std::string("the image's pixels do not match its size"));
  }
  // g_bytes_new copies the pixels, so the caller's image may go away while the clipboard still
  // holds the picture.
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  gtk_clipboard_set_image(clipboard(), pixbuf);
  g_object_unref(pixbuf);
  return Ok{};
}

// Returns nothing when the clipboard holds no image. The wait runs the main loop until the owner
// answers, so other handlers can run before this returns.
std::optional<RgbaImage> clipboard_get_image() {
  GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(clipboard());
  if (pixbuf == nullptr) return std::nullopt;
  if (!gdk_pixbuf_get_has_alpha(pixbuf)) {
    // Brings three-channel images to the four bytes per pixel that the copy below counts on. FALSE
    // means no colour is turned transparent, so each pixel becomes opaque. The result is a new
    // pixbuf, and the old one is released.
    GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(pixbuf);
    pixbuf = with_alpha;
  }
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t row = std::size_t{image.width} * 4;
  image.rgba.resize(row * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Rows are copied one by one because the pixbuf may pad them, while the result is packed. With
    // a width of 10 and a stride of 48, row 2 is read at byte 96 and written at byte 80. Just the
    // pixel bytes are copied, since the last row may lack its padding.
    std::memcpy(image.rgba.data() + y * row, pixels + y * stride, row);
  }
  g_object_unref(pixbuf);
  return image;
}

void clipboard_clear() {
  // Owning the clipboard with a kind nobody asks for leaves it empty for every reader.
  static const GtkTargetEntry nothing[] = {{const_cast<gchar*>("application/x-orvel-empty"), 0, 0}};
  gtk_clipboard_set_with_data(clipboard(), nothing, 1, give_nothing, nullptr, nullptr);
}

// ---- dialogs ----------------------------------------------------------------------------------

namespace {

// A button label shown as given: "_" is no mnemonic marker here.
std::string literal_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Doubling makes GTK draw one underscore: "save_as" becomes "save__as".
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// Builds the dialog without showing it and reports the number of buttons, which is at least 1
// because an empty list becomes a single "OK". With a title, the title is the main text and the
// message goes below it; without one, the message takes the main place.
GtkWidget* build_message(GtkWindow* parent, const MessageDialogSpec& desc, int* buttons) {
  const GtkMessageType type = desc.kind == DialogKind::Error     ? GTK_MESSAGE_ERROR
                              : desc.kind == DialogKind::Warning ? GTK_MESSAGE_WARNING
                                                                 : GTK_MESSAGE_INFO;
  const bool has_title = !desc.title.empty();
  // The texts go through "%s" so that a percent sign in them is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", has_title ? desc.title.c_str() : desc.message.c_str());
  if (has_title) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             desc.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), desc.title.c_str());
  }
  const std::vector<std::string> labels =
      desc.buttons.empty() ? std::vector<std::string>{"OK"} : desc.buttons;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // The response id is the button's index. GTK's own responses are negative, so they cannot be
    // mistaken for a button.
    gtk_dialog_add_button(GTK_DIALOG(dialog), literal_label(labels[i]).c_str(),
                          static_cast<gint>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  *buttons = static_cast<int>(labels.size());
  return dialog;
}

// Any response that is not a button, such as closing the window, counts as the last button. With 3
// buttons, 1 stays 1 and GTK_RESPONSE_DELETE_EVENT (-4) becomes 2.
int button_index(gint response, int buttons) {
  return response >= 0 && response < buttons ? response : buttons - 1;
}

// One open dialog's answer: given once, on response, or on destruction without one.
template <class Result>
struct PendingAnswer {
  std::function<void(Result)> done;
  Result fallback;
  bool answered = false;

  void give(Result result) {
    if (answered) return;
    // Set before the call, so that destroying the dialog from inside done cannot answer a second
    // time.
    answered = true;
    done(std::move(result));
  }
};

// The only place the record is deleted. After a response the fallback is ignored, because the
// answer has already been given.
template <class Result>
void on_dialog_destroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingAnswer<Result>*>(data);
  pending->give(pending->fallback);
  delete pending;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingAnswer<int>*>(data);
  pending->give(button_index(response, pending->fallback + 1));  // fallback: the last button
  // This runs on_dialog_destroy, which deletes pending, so pending must not be used after this
  // line.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingAnswer<FileDialogResult>*>(data);
  // Stays empty for cancel or close; accepting makes it a list, which keeps a dismissed dialog
  // distinct from a chosen one.
  FileDialogResult result;
  if (response == GTK_RESPONSE_ACCEPT) {
    result.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* l = names; l != nullptr; l = l->next) {
      result->emplace_back(static_cast<const char*>(l->data));
    }
    // Both the list and the names in it belong to the caller; the names were copied into the
    // result above.
    g_slist_free_full(names, g_free);
  }
  pending->give(std::move(result));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

// Returns at once; done is called later from the main loop, while the dialog still exists if a
// button was pressed.
void show_message(GtkWindow* parent, const MessageDialogSpec& desc, std::function<void(int)> done) {
  int buttons = 1;
  GtkWidget* dialog = build_message(parent, desc, &buttons);
  // The fallback is the last button's index, from which on_message_response also works out the
  // button count.
  auto* pending = new PendingAnswer<int>{std::move(done), buttons - 1};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroy<int>), pending);
  gtk_widget_show_all(dialog);
}

// Blocks in a nested main loop until there is a response, so other events and handlers run before
// it returns.
int run_message(GtkWindow* parent, const MessageDialogSpec& desc) {
  int buttons = 1;
  GtkWidget* dialog = build_message(parent, desc, &buttons);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return button_index(response, buttons);
}

void show_file_chooser(GtkWindow* parent, const FileDialogSpec& desc,
                       std::function<void(FileDialogResult)> done) {
  // Saving takes precedence over choosing a directory, and multiple selection is ignored when
  // saving.
  const GtkFileChooserAction action = desc.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : desc.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      desc.title.empty() ? nullptr : desc.title.c_str(), parent, action, "_Cancel",
      GTK_RESPONSE_CANCEL, desc.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_select_multiple(chooser, !desc.save && desc.multiple);
  if (desc.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // An unset option leaves GTK's own default in place.
  if (desc.can_create_directories) {
    gtk_file_chooser_set_create_folders(chooser, *desc.can_create_directories);
  }
  if (!desc.filters.empty()) {
    // One filter holding every extension, in both letter cases.
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string name;
    for (const auto& f : desc.filters) {
      name += (name.empty() ? "" : ", ") + f.name;
      for (const auto& ext : f.extensions) {
        std::string lower = ext, upper = ext;
        for (auto& c : lower) c = g_ascii_tolower(c);
        for (auto& c : upper) c = g_ascii_toupper(c);
        // The extension as given is kept besides the two cases, so "Png" matches *.Png, *.png and
        // *.PNG. A repeated pattern does no harm.
        for (const auto& variant : {ext, lower, upper}) {
          gtk_file_filter_add_pattern(filter, ("*." + variant).c_str());
        }
      }
    }
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  if (!desc.default_path.empty()) {
    gchar* path = g_canonicalize_filename(desc.default_path.c_str(), nullptr);
    // An existing directory is opened itself. Any other path is split: "/home/u/a.txt" opens
    // "/home/u" if that exists, with "a.txt" proposed as the name when saving, or selected when
    // opening if the file is there.
    if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path);
    } else {
      gchar* folder = g_path_get_dirname(path);
      gchar* base = g_path_get_basename(path);
      if (g_file_test(folder, G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, folder);
      }
      if (desc.save) {
        // GTK accepts a proposed name only in a save dialog. The file need not exist yet.
        gtk_file_chooser_set_current_name(chooser, base);
      } else if (g_file_test(path, G_FILE_TEST_EXISTS)) {
        gtk_file_chooser_select_filename(chooser, path);
      }
      g_free(base);
      g_free(folder);
    }
    g_free(path);
  }
  auto* pending = new PendingAnswer<FileDialogResult>{std::move(done), std::nullopt};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroy<FileDialogResult>), pending);
  gtk_widget_show_all(dialog);
}

}  // namespace orvel::platform::gtk
