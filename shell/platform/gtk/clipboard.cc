// The clipboard on GTK: the CLIPBOARD selection, shared with other X clients. Main thread only.
// Reads never wait: they ask the selection's owner and answer from its reply, on a later turn of
// the main loop.

#include <climits>
#include <cstring>

#include "shell/platform/gtk/gtk_platform.h"
#include "shell/platform/gtk/main_thread.h"
#include "shell/platform/gtk/services.h"

namespace orvel::platform::gtk {

namespace {

// The numbers GTK passes back as "info", telling give_html which kind of target the reader asked
// for.
enum : guint { kHtmlTarget = 1, kTextTarget = 2 };

// What a reader may ask for later. GTK holds the pointer from a successful clipboard_set_html
// until drop_html frees it, when other content takes the clipboard's place.
struct HtmlContent {
  std::string html;
  std::optional<std::string> alt_text;
};

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Runs on each paste, not when the content is set. Without alternative text only the HTML target
// was offered, so the second branch has nothing to answer.
void give_html(GtkClipboard*, GtkSelectionData* data, guint info, gpointer content) {
  const auto* c = static_cast<const HtmlContent*>(content);
  if (info == kHtmlTarget) {
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(c->html.data()),
                           static_cast<gint>(c->html.size()));
  } else if (c->alt_text) {
    // Unlike the raw bytes above, this lets GTK convert the text to whichever text target was
    // requested.
    gtk_selection_data_set_text(data, c->alt_text->c_str(), static_cast<gint>(c->alt_text->size()));
  }
}

void drop_html(GtkClipboard*, gpointer content) { delete static_cast<HtmlContent*>(content); }

void give_nothing(GtkClipboard*, GtkSelectionData*, guint, gpointer) {}

// GTK answers a read at once when this process owns the selection: the answer is handed on from
// a later turn of the loop either way, so a caller never sees it inside its own call.
template <class Result>
void answer_later(std::function<void(Result)>* done, Result result) {
  // The callback is moved out of its heap holder into the posted function, so the holder can be
  // deleted right away, before the answer is given.
  post_main(
      [done = std::move(*done), result = std::move(result)]() mutable { done(std::move(result)); });
  delete done;
}

// A null text means the owner had none to give, and becomes nullopt. The text is GTK's and lasts
// only for this call, hence the copy into a string.
void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* done = static_cast<std::function<void(std::optional<std::string>)>*>(data);
  answer_later(done, text != nullptr ? std::optional<std::string>(text) : std::nullopt);
}

// Copies the image into tightly packed RGBA rows, four bytes to a pixel, adding an opaque alpha
// channel when the source has none.
ClipboardImageRead to_rgba(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    return unexpected(std::string("the clipboard's image has an unsupported pixel format"));
  }
  // Both branches yield a reference owned here, a new one to the same pixbuf or a new pixbuf, so
  // the single unref at the end fits either.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  const std::size_t row = std::size_t{image.width} * 4;
  image.rgba.resize(row * image.height);
  // Row by row, because the pixbuf may pad its rows: 3 pixels take 12 bytes, so with a stride of
  // 16 the rows are read from 0, 16, 32 and written to 0, 12, 24. Copying only the row's own bytes
  // also keeps within the last row, which may lack the padding.
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + y * row, pixels + y * stride, row);
  }
  g_object_unref(rgba);
  return std::optional<RgbaImage>(std::move(image));
}

void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto* done = static_cast<std::function<void(ClipboardImageRead)>*>(data);
  if (pixbuf == nullptr) {
    answer_later(done, ClipboardImageRead(
                           unexpected(std::string("the clipboard's image cannot be decoded"))));
    return;
  }
  answer_later(done, to_rgba(pixbuf));
}

// First what the owner offers: no image kind means no image; an image kind that then cannot be
// read means one that cannot be decoded.
void on_image_targets(GtkClipboard* board, GdkAtom* targets, gint count, gpointer data) {
  auto* done = static_cast<std::function<void(ClipboardImageRead)>*>(data);
  if (targets == nullptr || !gtk_targets_include_image(targets, count, FALSE)) {
    answer_later(done, ClipboardImageRead(std::nullopt));
    return;
  }
  // The callback's holder passes on to on_image, which frees it through answer_later; it must not
  // be deleted here.
  gtk_clipboard_request_image(board, on_image, done);
}

}  // namespace

void clipboard_set_text(const std::string& text) {
  gtk_clipboard_set_text(clipboard(), text.c_str(), static_cast<gint>(text.size()));
}

// GTK's C callback carries only a pointer, so the function travels in a heap holder that on_text
// releases.
void clipboard_read_text(std::function<void(std::optional<std::string>)> done) {
  gtk_clipboard_request_text(clipboard(), on_text,
                             new std::function<void(std::optional<std::string>)>(std::move(done)));
}

Status<> clipboard_set_html(const std::string& html, const std::optional<std::string>& alt_text) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtmlTarget);
  // Adds several text targets under one number, so the table's length is known only from the count
  // GTK returns below.
  if (alt_text) gtk_target_list_add_text_targets(list, kTextTarget);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  auto* content = new HtmlContent{html, alt_text};
  const bool ok = gtk_clipboard_set_with_data(clipboard(), targets, static_cast<guint>(count),
                                              give_html, drop_html, content);
  gtk_target_table_free(targets, count);
  if (!ok) {
    // GTK ignores the callbacks when it refuses the content, so drop_html will not run and the
    // content is freed here.
    delete content;
    return unexpected(std::string("the clipboard did not take the HTML"));
  }
  return Ok{};
}

Status<> clipboard_set_image(const RgbaImage& image) {
  // Zero is ruled out first because the height test divides by the width. The limits keep both the
  // row length and the whole size within an int: at width 1000 the height may be at most 536870.
  if (image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 ||
      image.height > INT_MAX / image.width / 4 ||
      image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return unexpected(std::string("the image's pixels do not match its size"));
  }
  // Copies the pixels, so the clipboard does not depend on the caller's image after the return.
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  gtk_clipboard_set_image(clipboard(), pixbuf);
  // The clipboard holds its own reference; this one was only for building.
  g_object_unref(pixbuf);
  return Ok{};
}

void clipboard_read_image(std::function<void(ClipboardImageRead)> done) {
  gtk_clipboard_request_targets(clipboard(), on_image_targets,
                                new std::function<void(ClipboardImageRead)>(std::move(done)));
}

void clipboard_clear() {
  // Owning the clipboard with a kind nobody asks for leaves it empty for every reader.
  static const GtkTargetEntry nothing[] = {{const_cast<gchar*>("application/x-orvel-empty"), 0, 0}};
  // No content and no release function: there is nothing to free when another owner takes over.
  gtk_clipboard_set_with_data(clipboard(), nothing, 1, give_nothing, nullptr, nullptr);
}

void GtkPlatform::set_clipboard_text(const std::string& text) { clipboard_set_text(text); }

void GtkPlatform::read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  clipboard_read_text(std::move(done));
}

Status<> GtkPlatform::set_clipboard_html(const std::string& html,
                                         const std::optional<std::string>& alt_text) {
  return clipboard_set_html(html, alt_text);
}

Status<> GtkPlatform::set_clipboard_image(const RgbaImage& image) {
  return clipboard_set_image(image);
}

void GtkPlatform::read_clipboard_image(std::function<void(ClipboardImageRead)> done) {
  clipboard_read_image(std::move(done));
}

void GtkPlatform::clear_clipboard() { clipboard_clear(); }

}  // namespace orvel::platform::gtk
