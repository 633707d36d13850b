// Message and file dialogs on GTK, modal and parented to one of the program's windows. Nothing
// here runs a loop of its own: each dialog answers from its "response" signal (or, closed
// without one, from its destruction), on a later turn of the main loop. A dialog or context
// menu shown for a page is closed when that page goes (dismiss_page). Main thread only.

#include <cstdio>

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

namespace {

// A button label shown as given: "_" is no mnemonic marker here.
std::string literal_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Doubling makes GTK show one underscore: "save_as" becomes "save__as" and is displayed as
    // "save_as".
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// With a title, the title is the bold primary text and the message stands below it; without one,
// the message is the primary text. Texts go through "%s" so that a percent sign in them is not
// read as a format.
GtkWidget* build_message(GtkWindow* parent, const MessageDialogDesc& desc, int* buttons) {
  const GtkMessageType type = desc.kind == DialogKind::Error     ? GTK_MESSAGE_ERROR
                              : desc.kind == DialogKind::Warning ? GTK_MESSAGE_WARNING
                                                                 : GTK_MESSAGE_INFO;
  const bool has_title = !desc.title.empty();
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", has_title ? desc.title.c_str() : desc.message.c_str());
  if (has_title) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             desc.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), desc.title.c_str());
  }
  // An empty list still gets one button, so the count is at least 1 and the last button's index is
  // never negative.
  const std::vector<std::string> labels =
      desc.buttons.empty() ? std::vector<std::string>{"OK"} : desc.buttons;
  // Each button's response is its index. GTK's own responses are negative, so the two cannot be
  // confused.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), literal_label(labels[i]).c_str(),
                          static_cast<gint>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  *buttons = static_cast<int>(labels.size());
  return dialog;
}

// Maps closing without a button to the last one: with 3 buttons, response 1 gives 1, while
// GTK_RESPONSE_DELETE_EVENT, being negative, gives 2.
int button_index(gint response, int buttons) {
  return response >= 0 && response < buttons ? response : buttons - 1;
}

// One open dialog's answer: given once, on response, or on destruction without one.
template <class Result>
struct PendingAnswer {
  std::function<void(Result)> done;
  // The answer when the dialog is destroyed before any response: the last button's index for a
  // message, no result for a file dialog.
  Result fallback;
  bool answered = false;

  void give(Result result) {
    if (answered) return;
    // Set before the call, so that a callback which leads to the dialog's destruction cannot bring
    // a second answer.
    answered = true;
    done(std::move(result));
  }
};

// The one place that frees the pending answer. The response handlers leave it alone, since
// destroying the dialog leads here; after a response, give() does nothing and only the delete
// counts.
template <class Result>
void on_dialog_destroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingAnswer<Result>*>(data);
  pending->give(pending->fallback);
  delete pending;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingAnswer<int>*>(data);
  pending->give(button_index(response, pending->fallback + 1));  // fallback: the last button
  // Frees the pending answer through on_dialog_destroy, so it must not be used after this.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingAnswer<FileDialogResult>*>(data);
  FileDialogResult result;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Makes the result an empty list rather than no result, which is how an accepted dialog
    // differs from a cancelled one.
    result.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* l = names; l != nullptr; l = l->next) {
      result->emplace_back(static_cast<const char*>(l->data));
    }
    // The list and each name in it are owned by the caller; the names were copied above.
    g_slist_free_full(names, g_free);
  }
  pending->give(std::move(result));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

GtkWidget* show_message(GtkWindow* parent, const MessageDialogDesc& desc,
                        std::function<void(int)> done) {
  int buttons = 1;
  GtkWidget* dialog = build_message(parent, desc, &buttons);
  auto* pending = new PendingAnswer<int>{std::move(done), buttons - 1};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroy<int>), pending);
  gtk_widget_show_all(dialog);
  return dialog;
}

GtkWidget* show_file_chooser(GtkWindow* parent, const FileDialogDesc& desc,
                             std::function<void(FileDialogResult)> done) {
  // Saving wins over choosing a directory when both are set.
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
  // Several names can be chosen only when opening, be it files or folders; a save has one target.
  gtk_file_chooser_set_select_multiple(chooser, !desc.save && desc.multiple);
  if (desc.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Left unset, the option keeps GTK's own default.
  if (desc.can_create_directories) {
    gtk_file_chooser_set_create_folders(chooser, *desc.can_create_directories);
  }
  if (!desc.filters.empty()) {
    // One filter holding every extension, in both letter cases.
    GtkFileFilter* filter = gtk_file_filter_new();
    // The filters' names are joined into one, as in "Images, Text", because the chooser gets a
    // single filter.
    std::string name;
    for (const auto& f : desc.filters) {
      name += (name.empty() ? "" : ", ") + f.name;
      for (const auto& ext : f.extensions) {
        std::string lower = ext, upper = ext;
        for (auto& c : lower) c = g_ascii_tolower(c);
        for (auto& c : upper) c = g_ascii_toupper(c);
        // The patterns are case-sensitive: "Png" adds "*.Png", "*.png" and "*.PNG". Other mixes,
        // such as "*.pNg", do not match.
        for (const auto& variant : {ext, lower, upper}) {
          gtk_file_filter_add_pattern(filter, ("*." + variant).c_str());
        }
      }
    }
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  if (!desc.default_path.empty()) {
    // Makes a relative path absolute against the current directory, since the chooser expects
    // absolute names.
    gchar* path = g_canonicalize_filename(desc.default_path.c_str(), nullptr);
    if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path);
    } else {
      // For "/srv/docs/report.txt" the dialog starts in "/srv/docs". A save gets "report.txt" as
      // its suggested name, whether or not the file exists; an open selects the file only if it
      // does.
      gchar* folder = g_path_get_dirname(path);
      gchar* base = g_path_get_basename(path);
      if (g_file_test(folder, G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, folder);
      }
      if (desc.save) {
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
  return dialog;
}

// Picks the requested window if it is known, else the active one, else the first in the table,
// else none. The loop takes the first window as a start and replaces it with an active one: with A
// and B open and B active, it goes from A to B.
GtkWindow* GtkPlatform::dialog_parent(WindowId window) const {
  if (auto it = windows_.find(window); it != windows_.end()) return it->second->window;
  GtkWindow* parent = nullptr;
  for (const auto& [id, record] : windows_) {
    if (parent == nullptr || gtk_window_is_active(record->window)) parent = record->window;
  }
  return parent;
}

void GtkPlatform::show_message_dialog(const MessageDialogDesc& desc,
                                      std::function<void(int)> done) {
  track_for_page(desc.page, show_message(dialog_parent(desc.parent), desc, std::move(done)));
}

void GtkPlatform::show_file_dialog(const FileDialogDesc& desc,
                                   std::function<void(FileDialogResult)> done) {
  track_for_page(desc.page, show_file_chooser(dialog_parent(desc.parent), desc, std::move(done)));
}

namespace {

// Belongs to the widget's "destroy" handler, which frees it. The widget may outlive the platform,
// so the pointer is good only while "alive" has not expired.
struct PageWidget {
  GtkPlatform* platform;
  std::weak_ptr<int> alive;  // the platform's
};

}  // namespace

void GtkPlatform::track_for_page(WebViewId page, GtkWidget* widget) {
  // Page 0 stands for no page: such a dialog is not tracked, and no page's end closes it.
  if (page == 0) return;
  page_widgets_.emplace(page, widget);
  auto* tracked = new PageWidget{this, alive_};
  g_signal_connect(widget, "destroy", G_CALLBACK(on_page_widget_destroy), tracked);
}

// Runs however the widget ends, by an answer, by its parent window or by dismiss_page, so the
// table keeps no pointer to a destroyed widget.
void GtkPlatform::on_page_widget_destroy(GtkWidget* widget, gpointer data) {
  auto* tracked = static_cast<PageWidget*>(data);
  // Checked before the platform is touched, since it may already be gone; the tracking record is
  // freed in either case.
  if (!tracked->alive.expired())
    std::erase_if(tracked->platform->page_widgets_,
                  [widget](const auto& entry) { return entry.second == widget; });
  delete tracked;
}

void GtkPlatform::dismiss_page(WebViewId page) {
  // Collected first: closing a dialog takes it out of the table.
  std::vector<GtkWidget*> open;
  const auto [first, last] = page_widgets_.equal_range(page);
  for (auto it = first; it != last; ++it) open.push_back(it->second);
  for (GtkWidget* widget : open) {
    if (GTK_IS_MENU(widget)) {
      // Answers, as closed with no item, once the menu has let go of the pointer.
      gtk_menu_shell_deactivate(GTK_MENU_SHELL(widget));
      continue;
    }
    if (e2e_mode()) {
      // The title belongs to the window, so it is read and printed before the window is destroyed.
      const char* title = gtk_window_get_title(GTK_WINDOW(widget));
      std::fprintf(stderr, "orvel-e2e: dialog closed with its page: %s\n",
                   title != nullptr ? title : "");
    }
    gtk_widget_destroy(widget);  // answers from its destruction, as dismissed
  }
}

}  // namespace orvel::platform::gtk
