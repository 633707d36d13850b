// The program's web-process extension: tells the native side which frame posted a script
// message, which WebKitGTK's own script-message API does not.
//
// How a page reaches it: in every frame, main frame and subframes alike, each new window
// object gets the function
//
//     window.__orvel_ipc_post__(text)
//
// defined as a non-writable, non-enumerable, non-configurable property, so a page can call it
// but can neither replace nor wrap it. The page-side shim `window.ipc.postMessage` (injected
// into the main frame) calls it. Each call sends one WebKitUserMessage named "ipc" to the web
// view, with the parameters (ms text, s frame_url, b main_frame, s frame_origin): the text when
// the argument was a well-formed string (nothing otherwise, a string with a lone surrogate
// included), and the URL, main-frame flag and document origin of the frame whose window the
// function belongs to. Those come from this process, not from the page, so a page cannot forge
// them, and a function installed in a subframe always reports that subframe. (A same-origin
// subframe that calls its parent's function speaks for the parent; it can script the parent
// anyway.)
//
// The origin is read when a message is posted, as `self.origin` evaluated in a script world
// of this extension's own: the page's scripts live in another world, so they cannot shadow or
// patch what is read there. It is "null" for an opaque origin (a sandboxed frame, a data: URL)
// and the inherited origin for srcdoc, about:blank and blob: documents. Reading it costs a
// script evaluation, several times the rest of a post, so each function keeps the origin it
// read together with the frame URL it was read at, and reads it again only when that URL has
// changed. A document's origin never changes while it lives; a window object outlives its
// first document only when the frame's initial about:blank document gives way to a document of
// the same origin, whose URL differs anyway.
//
// Each call reaches the function with its argument wrapped in the frame's JSCContext. When
// nothing else holds that wrapper, JavaScriptCore's GLib API makes one for the call and drops it
// after, and JavaScriptCore takes the drop of a context for an abandoned object graph and hastens
// a full garbage collection: under a steady stream of posts every collection of the page's heap
// was a full one, where young-generation ones would have done. So each function holds its
// context while posts keep coming and lets it go after one to two seconds without one; holding
// it keeps the frame's window object alive, for at most that long after the frame's last post.
//
// Runs in the web process, on its main thread.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#include <webkit2/webkit-web-extension.h>
#pragma GCC diagnostic pop

namespace {

constexpr const char* kFunctionName = "__orvel_ipc_post__";
constexpr const char* kMessageName = "ipc";

WebKitWebExtension* g_extension = nullptr;
WebKitScriptWorld* g_origin_world = nullptr;  // isolated from every page script

// What one installed function knows: its page (by id, looked up per call), its frame, and the
// frame's origin as last read, with the frame URL it was read at.
struct FrameBinding {
  guint64 page_id;
  WebKitFrame* frame;  // one reference, dropped with the function
  gchar* origin = nullptr;
  gchar* origin_url = nullptr;
  JSCContext* context = nullptr;  // held while posts keep coming
  guint context_timer = 0;
  bool posted = false;  // since the timer's last tick
};

void release_context(FrameBinding* binding) {
  if (binding->context_timer != 0) g_source_remove(binding->context_timer);
  binding->context_timer = 0;
  if (binding->context != nullptr) g_object_unref(binding->context);
  binding->context = nullptr;
}

// Once a second while the context is held: lets it go when no post came since the last tick.
gboolean context_tick(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  if (binding->posted) {
    binding->posted = false;
    return G_SOURCE_CONTINUE;
  }
  binding->context_timer = 0;
  release_context(binding);
  return G_SOURCE_REMOVE;
}

void hold_context(FrameBinding* binding, JSCValue* argument) {
  binding->posted = true;
  if (binding->context != nullptr || argument == nullptr) return;
  binding->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(argument)));
  binding->posted = false;
  binding->context_timer = g_timeout_add_seconds(1, context_tick, binding);
}

void drop_binding(gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  release_context(binding);
  g_object_unref(binding->frame);
  g_free(binding->origin);
  g_free(binding->origin_url);
  delete binding;
}

// A string with a lone surrogate has no UTF-8 form: it is passed on as "not a string".
bool well_formed(JSCValue* string) {
  JSCValue* result = jsc_value_object_invoke_method(string, "isWellFormed", G_TYPE_NONE);
  const bool ok = result != nullptr && jsc_value_is_boolean(result) && jsc_value_to_boolean(result);
  if (result != nullptr) g_object_unref(result);
  return ok;
}

// The document origin of the frame as its own scripts would see it; empty when unreadable.
gchar* frame_origin(WebKitFrame* frame) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, g_origin_world);
  if (context == nullptr) return g_strdup("");
  JSCValue* value = jsc_context_evaluate(context, "self.origin", -1);
  gchar* origin = nullptr;
  if (value != nullptr && jsc_value_is_string(value)) origin = jsc_value_to_string(value);
  if (value != nullptr) g_object_unref(value);
  jsc_context_clear_exception(context);
  g_object_unref(context);
  return origin != nullptr ? origin : g_strdup("");
}

// The frame's origin for a message posted while the frame shows `uri`: the one kept when it was
// read at the same URL, else read now (and kept, unless it could not be read).
const gchar* binding_origin(FrameBinding* binding, const char* uri) {
  if (binding->origin != nullptr && g_strcmp0(binding->origin_url, uri) == 0)
    return binding->origin;
  gchar* origin = frame_origin(binding->frame);
  g_free(binding->origin);
  g_free(binding->origin_url);
  binding->origin = origin;
  binding->origin_url = g_strdup(uri);
  if (origin[0] == '\0') {
    // Unreadable now: nothing to keep.
    g_free(binding->origin_url);
    binding->origin_url = nullptr;
  }
  return binding->origin;
}

void post(JSCValue* argument, gpointer data) {
  auto* binding = static_cast<FrameBinding*>(data);
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, binding->page_id);
  if (page == nullptr) return;
  hold_context(binding, argument);
  // The text's UTF-8 form is handed to the message as it is: a large text is copied once more
  // anyway, when the message is written out for the UI process.
  GVariant* text = nullptr;
  if (argument != nullptr && jsc_value_is_string(argument) && well_formed(argument)) {
    text = g_variant_new_take_string(jsc_value_to_string(argument));
  }
  const char* uri = webkit_frame_get_uri(binding->frame);
  if (uri == nullptr) uri = "";
  const gchar* origin = binding_origin(binding, uri);
  GVariant* params = g_variant_new("(@mssbs)", g_variant_new_maybe(G_VARIANT_TYPE_STRING, text),
                                   uri, webkit_frame_is_main_frame(binding->frame), origin);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kMessageName, params), nullptr,
                                       nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* global = jsc_context_get_global_object(context);
  auto* binding = new FrameBinding{webkit_web_page_get_id(page),
                                   static_cast<WebKitFrame*>(g_object_ref(frame))};
  JSCValue* function = jsc_value_new_function(context, kFunctionName, G_CALLBACK(post), binding,
                                              drop_binding, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
  jsc_value_object_define_property_data(global, kFunctionName,
                                        static_cast<JSCValuePropertyFlags>(0), function);
  g_object_unref(function);
  g_object_unref(global);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_extension = extension;
  g_origin_world = webkit_script_world_new();
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
