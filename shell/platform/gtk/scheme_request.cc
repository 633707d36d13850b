#include "shell/platform/gtk/scheme_request.h"

#include <strings.h>

#include "shell/platform/gtk/main_thread.h"

namespace orvel::platform::gtk {

namespace {

void add_header(const char* name, const char* value, gpointer data) {
  static_cast<HeaderList*>(data)->emplace_back(name, value);
}

constexpr std::size_t kFirstChunk = 64 * 1024;

}  // namespace

GtkSchemeRequest::GtkSchemeRequest(WebKitURISchemeRequest* request, WebViewId view, ViewAlive alive)
    : request_(GObjectPtr<WebKitURISchemeRequest>::ref(request)), view_id_(view), alive_(alive) {
  g_weak_ref_init(&view_, webkit_uri_scheme_request_get_web_view(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  method_ = method != nullptr ? method : "GET";
  uri_ = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, add_header, &headers_);
  }
}

GtkSchemeRequest::~GtkSchemeRequest() {
  g_weak_ref_clear(&view_);
  if (!on_main_thread() && request_) {
    // WebKit objects are released on the main thread only.
    WebKitURISchemeRequest* request = request_.release();
    post_main([request] { g_object_unref(request); });
  }
}

// The body read in progress: the request it fills and the stream it reads.
struct GtkSchemeRequest::BodyRead {
  std::shared_ptr<GtkSchemeRequest> request;
  SchemeHandler handler;
  GObjectPtr<GInputStream> stream;
  std::size_t filled = 0;
  std::size_t chunk = kFirstChunk;
};

void GtkSchemeRequest::start(std::shared_ptr<GtkSchemeRequest> request, SchemeHandler handler) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request->request_.get());
  if (stream == nullptr) {
    handler(std::move(request));
    return;
  }
  auto* read =
      new BodyRead{std::move(request), std::move(handler), GObjectPtr<GInputStream>(stream)};
  // A body held in memory tells its size: then one read fills it (one more byte sees the end).
  if (G_IS_SEEKABLE(stream) && g_seekable_can_seek(G_SEEKABLE(stream))) {
    GSeekable* seekable = G_SEEKABLE(stream);
    const goffset here = g_seekable_tell(seekable);
    if (g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) {
      const goffset end = g_seekable_tell(seekable);
      if (g_seekable_seek(seekable, here, G_SEEK_SET, nullptr, nullptr) && end >= here) {
        read->chunk = static_cast<std::size_t>(end - here) + 1;
      }
    }
  }
  read_more(read);
}

void GtkSchemeRequest::read_more(BodyRead* read) {
  auto& body = read->request->body_;
  body.resize(read->filled + read->chunk);
  g_input_stream_read_all_async(read->stream.get(), body.data() + read->filled, read->chunk,
                                G_PRIORITY_DEFAULT, nullptr, on_read, read);
}

void GtkSchemeRequest::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* read = static_cast<BodyRead*>(data);
  gsize count = 0;
  GError* error = nullptr;
  const bool ok = g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &count, &error);
  if (!ok) {
    webkit_uri_scheme_request_finish_error(read->request->request_.get(), error);
    g_error_free(error);
    delete read;
    return;
  }
  read->filled += count;
  if (count == read->chunk) {  // more may follow
    read->chunk = read->filled;
    read_more(read);
    return;
  }
  auto& body = read->request->body_;
  body.resize(read->filled);
  read->handler(std::move(read->request));
  delete read;
}

void GtkSchemeRequest::finish(int status, HeaderList headers, std::vector<std::uint8_t> body) {
  if (finished_.exchange(true)) return;  // at most once
  if (on_main_thread()) {
    deliver(status, std::move(headers), std::move(body));
    return;
  }
  post_main([self = shared_from_this(), status, h = std::move(headers),
             b = std::move(body)]() mutable { self->deliver(status, std::move(h), std::move(b)); });
}

void GtkSchemeRequest::deliver(int status, HeaderList headers, std::vector<std::uint8_t> body) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
  const bool alive = view != nullptr && alive_(view_id_);
  if (view != nullptr) g_object_unref(view);
  if (!alive) return;

  // The answer's bytes move into the stream without a copy.
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    if (strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
}

}  // namespace orvel::platform::gtk
