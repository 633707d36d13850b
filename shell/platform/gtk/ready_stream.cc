/*
 * Serves a block of bytes as a GInputStream that finishes its last asynchronous reads without a
 * trip through the main loop. Both kinds of read copy through take(), which moves the shared
 * offset. When the caller's buffer can hold all that is left, the callback is called directly with
 * a small result object; longer or cancelled reads use a GTask. stream_read_finish accepts either
 * kind of result.
 */
#include "shell/platform/gtk/ready_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// The two GObject types are registered under their struct names, which are process-wide.
struct OrvelReadyStream {
  GInputStream parent;
  GBytes* bytes;
  gsize offset;
};
struct OrvelReadyStreamClass {
  GInputStreamClass parent_class;
};

// The result of a read completed at once: the stream, the caller's data and the count.
struct OrvelReadyRead {
  GObject parent;
  GObject* source;
  gpointer user_data;
  gssize count;
};
struct OrvelReadyReadClass {
  GObjectClass parent_class;
};

GType ready_stream_get_type();
GType ready_read_get_type();
void ready_read_result_init(GAsyncResultIface* iface);

G_DEFINE_TYPE(OrvelReadyStream, ready_stream, G_TYPE_INPUT_STREAM)
G_DEFINE_TYPE_WITH_CODE(OrvelReadyRead, ready_read, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, ready_read_result_init))

OrvelReadyStream* as_stream(gpointer p) {
  return G_TYPE_CHECK_INSTANCE_CAST(p, ready_stream_get_type(), OrvelReadyStream);
}
OrvelReadyRead* as_read(gpointer p) {
  return G_TYPE_CHECK_INSTANCE_CAST(p, ready_read_get_type(), OrvelReadyRead);
}

// The offset never passes the size, because take() copies no more than this, so the subtraction
// cannot wrap.
gsize remaining(const OrvelReadyStream* s) { return g_bytes_get_size(s->bytes) - s->offset; }

// Copies up to `count` of the bytes left and moves past them.
gssize take(OrvelReadyStream* s, void* buffer, gsize count) {
  // With 10 bytes, offset 8 and count 4, this copies 2 and moves to 10; the next call returns 0,
  // which means end of stream.
  const gsize n = std::min(count, remaining(s));
  if (n > 0) {
    const auto* data = static_cast<const guint8*>(g_bytes_get_data(s->bytes, nullptr));
    std::memcpy(buffer, data + s->offset, n);
    s->offset += n;
  }
  return static_cast<gssize>(n);
}

gssize stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                   GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  return take(as_stream(stream), buffer, count);
}

void stream_read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                       GCancellable* cancellable, GAsyncReadyCallback callback,
                       gpointer user_data) {
  OrvelReadyStream* s = as_stream(stream);
  const bool cancelled = g_cancellable_is_cancelled(cancellable);
  // With 10000 bytes and a 4096-byte buffer, the first two reads use a task and the third, with
  // 1808 left, completes here. So does the read that finds the end.
  if (!cancelled && remaining(s) <= count) {
    // The rest of the bytes, or the end: completed now.
    auto* result = as_read(g_object_new(ready_read_get_type(), nullptr));
    // The result holds its own reference to the stream, dropped in read_finalize.
    result->source = G_OBJECT(g_object_ref(stream));
    result->user_data = user_data;
    result->count = take(s, buffer, count);
    // Runs before read_async has returned, so callers must have their state ready beforehand.
    // take() has already moved the offset, so a read started inside the callback continues at the
    // right byte.
    callback(G_OBJECT(stream), G_ASYNC_RESULT(result), user_data);
    g_object_unref(result);
    return;
  }
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  // A cancelled read takes no bytes, so the offset stays where it was.
  if (!g_task_return_error_if_cancelled(task)) g_task_return_int(task, take(s, buffer, count));
  g_object_unref(task);
}

gssize stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  // Only the task can carry an error; a direct result is made after the cancellation check and
  // holds just a count.
  if (G_IS_TASK(result)) return g_task_propagate_int(G_TASK(result), error);
  return as_read(result)->count;
}

void stream_finalize(GObject* object) {
  g_bytes_unref(as_stream(object)->bytes);
  // Comes last, since the parent's finalize ends the object's life.
  G_OBJECT_CLASS(ready_stream_parent_class)->finalize(object);
}

void ready_stream_class_init(OrvelReadyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = stream_finalize;
  auto* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = stream_read;
  input->read_async = stream_read_async;
  input->read_finish = stream_read_finish;
}

void ready_stream_init(OrvelReadyStream* s) {
  s->bytes = nullptr;
  s->offset = 0;
}

void read_finalize(GObject* object) {
  g_clear_object(&as_read(object)->source);
  G_OBJECT_CLASS(ready_read_parent_class)->finalize(object);
}

void ready_read_class_init(OrvelReadyReadClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = read_finalize;
}

void ready_read_init(OrvelReadyRead* r) {
  r->source = nullptr;
  r->user_data = nullptr;
  r->count = 0;
}

gpointer read_user_data(GAsyncResult* result) { return as_read(result)->user_data; }
GObject* read_source(GAsyncResult* result) {
  GObject* source = as_read(result)->source;
  // The interface hands the caller a reference of its own, hence the extra ref.
  return source != nullptr ? G_OBJECT(g_object_ref(source)) : nullptr;
}
gboolean read_is_tagged(GAsyncResult*, gpointer) { return FALSE; }

void ready_read_result_init(GAsyncResultIface* iface) {
  iface->get_user_data = read_user_data;
  iface->get_source_object = read_source;
  iface->is_tagged = read_is_tagged;
}

}  // namespace

namespace orvel::platform::gtk {

GInputStream* ready_stream_new(GBytes* bytes) {
  OrvelReadyStream* s = as_stream(g_object_new(ready_stream_get_type(), nullptr));
  // Takes its own reference, released in stream_finalize; the caller keeps theirs.
  s->bytes = g_bytes_ref(bytes);
  return G_INPUT_STREAM(s);
}

}  // namespace orvel::platform::gtk
