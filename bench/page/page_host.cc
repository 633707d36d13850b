// The program as the page benchmarks drive it: the program's own start-up (its six plugins, its
// command handler, its context built on the context thread, the run step) on the system
// platform, plus what only the benchmarks need. Nothing here is in the shipped program.
//
// Added for the page (https://FRONTEND_HOST/tool/index.html, served by bench/run.py):
// - commands in front of the program's handler, reached through `invoke` like any other
//   unprefixed name: "bench_sink" takes raw bytes (or a JSON array) and answers their count;
//   "bench_bytes" takes {"n": N} and answers N raw bytes; "bench_json" takes {"n": N} and
//   answers a JSON array text of about N bytes; "bench_stream" {channel, count, size} sends
//   `count` raw messages of `size` bytes of the payload, one after the other, on a page channel
//   and drops it; "bench_emit" {event, count} emits `count` events to every listener of the
//   event, the payload of each its number; "bench_scripts" {count, listener?} evaluates
//   the bare scripts of the message echo below through the program's platform layer, or with
//   a listener id the program's delivery scripts to it;
// - the baselines, which do nothing but echo: the URL scheme "benchraw", the script message
//   handler "benchraw" (answered by evaluating `window.__benchRawReply(<message>)`, or with the
//   large texts of bench_json and bench_bytes, or with `count` bare scripts
//   `window.__benchTick({event: "bench-tick", payload: <number>})`, each evaluated on its
//   own as an event's delivery script is, with a second argument, the array of listener ids,
//   when the message has "ids") and the message sink "benchsink", all put
//   straight on WebKit for the program's own web view; and the URL scheme "benchecho",
//   registered through the program's platform layer, to tell the platform's share from the
//   bridge's.
// Both schemes answer POST /echo with the body, POST /sink with the body's length as text, any
// /bytes/N with N bytes, and /wire as the bridge answers get_version
// (the same headers and body), for the page's wire-form variants; "benchraw" also answers /call
// as /wire after reading what any handler of the transport must read of a call (its headers
// and body), /key
// with the launch key, and
// /json/N with the JSON array text of the first N payload bytes (what `image` `rgba` answers
// for an image of those pixels).
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "shell/app/builder.h"
#include "shell/core/fatal.h"
#include "shell/core/shell.h"
#include "shell/core/source_location.h"
#include "shell/events/emit.h"
#include "shell/events/page_channel.h"
#include "shell/platform/gtk/gtk_includes.h"
#include "shell/platform/platform.h"
#include "src/lib/app.h"
#include "src/lib/context_thread.h"

namespace {

constexpr std::size_t kMaxBytes = 256u << 20;  // the file benchmarks' 256 MiB

// The process's launch key, handed to the benchmark page (GET benchraw://localhost/key) so that
// it can send the bridge's wire forms without `invoke`. Only this benchmark program does that.
std::string g_launch_key;

// The bytes that every "many bytes" answer copies from, so that the program's command and the
// baselines do the same work to make an answer.
const std::vector<std::uint8_t>& payload() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kMaxBytes);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
  }();
  return bytes;
}

// The byte count asked for by ".../bytes/N", or nothing.
std::optional<std::size_t> bytes_asked(std::string_view uri) {
  const auto at = uri.find("/bytes/");
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t n = std::strtoull(std::string(uri.substr(at + 7)).c_str(), nullptr, 10);
  return n <= kMaxBytes ? std::optional<std::size_t>(n) : std::nullopt;
}

// A JSON array text of about n bytes: records of numbers and short strings, with no "'" or
// "\", so that the baseline can put it into its script as it is. Built once per size.
const std::string& json_text(std::size_t n) {
  static std::map<std::size_t, std::string> made;
  std::string& text = made[n];
  if (!text.empty()) return text;
  text = "[";
  for (std::size_t i = 0; text.size() < n; ++i) {
    if (i != 0) text += ',';
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"file )" + std::to_string(i) +
            R"(","path":"/data/)" + std::to_string(i * 7) + R"(.bin","size":)" +
            std::to_string(i * 4096) + "}";
  }
  text += ']';
  return text;
}

// The first n bytes of payload() as the JSON array of numbers that a byte reply is written as
// on the message transport. Built once per size.
const std::string& byte_array_text(std::size_t n) {
  static std::map<std::size_t, std::string> made;
  std::string& text = made[n];
  if (text.empty())
    text = orvel::Json(orvel::Bytes(payload().begin(), payload().begin() + n)).dump();
  return text;
}

// A JSON payload's size as the bench's sinks count it: the elements of an array, the bytes of
// a raw body.
std::size_t payload_count(const orvel::CommandBody& body) {
  if (const auto* bytes = std::get_if<orvel::Bytes>(&body)) return bytes->size();
  const auto& json = std::get<orvel::Json>(body);
  return json.is_array() ? json.size() : 0;
}

std::size_t arg_n(const orvel::CommandContext& c) {
  const auto* args = std::get_if<orvel::Json>(&c.call.body);
  std::size_t n = 0;
  if (args != nullptr && args->contains("n")) n = args->at("n").get<std::size_t>();
  return std::min(n, kMaxBytes);
}

// The count of ".../json/N", or nothing.
std::optional<std::size_t> json_asked(std::string_view uri) {
  const auto at = uri.find("/json/");
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t n = std::strtoull(std::string(uri.substr(at + 6)).c_str(), nullptr, 10);
  return n <= kMaxBytes ? std::optional<std::size_t>(n) : std::nullopt;
}

// The bare script that the event baselines evaluate for event number i: the event object of
// the program's delivery script, handed straight to a page function; with `ids` (a JSON array
// text), the delivery call's second argument too.
std::string tick_script(std::size_t i, std::string_view ids = {}) {
  std::string script = "window.__benchTick({event: \"bench-tick\", payload: ";
  script.append(std::to_string(i)).append("}");
  if (!ids.empty()) script.append(", ").append(ids);
  return script.append(")");
}

// Task thread: {"channel", "count", "size"}. Each message copies its bytes from the payload,
// as the baselines' answers do; the channel is dropped on return, so its end message follows
// the last one.
orvel::CommandResult stream(orvel::CommandContext& c) {
  const auto args = c.args();
  auto channel = args.required<orvel::PageChannel>("channel");
  if (!channel) return orvel::fail(channel.error());
  auto count = args.required<std::uint32_t>("count");
  if (!count) return orvel::fail(count.error());
  auto size = args.required<std::uint32_t>("size");
  if (!size) return orvel::fail(size.error());
  if (std::size_t{*count} * *size > kMaxBytes) return orvel::fail("bench_stream: too many bytes");
  for (std::size_t i = 0; i < *count; ++i) {
    const auto from = payload().begin() + static_cast<std::ptrdiff_t>(i * *size);
    auto sent = channel->send_bytes(orvel::Bytes(from, from + *size));
    if (!sent) return orvel::fail(sent.error());
  }
  return orvel::Json(nullptr);
}

// Main thread: {"event", "count"}, to every listener of the event.
orvel::CommandResult emit_many(orvel::CommandContext& c) {
  const auto args = c.args();
  auto event = args.required<std::string>("event");
  if (!event) return orvel::fail(event.error());
  auto count = args.required<std::uint32_t>("count");
  if (!count) return orvel::fail(count.error());
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto emitted = orvel::emit_event(*c.shell, orvel::EventTarget::any(), *event, orvel::Json(i));
    if (!emitted) return orvel::fail(emitted.error());
  }
  return orvel::Json(nullptr);
}

// Main thread: {"count", "listener"?}: the bare scripts through the program's platform layer;
// with a listener id, the program's own delivery scripts to that listener instead, without the
// emission's native work.
orvel::CommandResult scripts_through_platform(orvel::CommandContext& c) {
  const auto args = c.args();
  auto count = args.required<std::uint32_t>("count");
  if (!count) return orvel::fail(count.error());
  auto listener = args.optional<std::uint32_t>("listener");
  if (!listener) return orvel::fail(listener.error());
  for (std::uint32_t i = 0; i < *count; ++i) {
    c.shell->platform().evaluate_script(
        c.call.view.id, *listener
                            ? orvel::delivery_script("bench-tick", std::to_string(i), {**listener})
                            : tick_script(i));
  }
  return orvel::Json(nullptr);
}

orvel::CommandList bench_commands() {
  using orvel::CommandContext;
  using orvel::CommandResult;
  using orvel::RunMode;
  orvel::CommandList list = {
      {"bench_sink", RunMode::Main,
       [](CommandContext& c) -> CommandResult { return orvel::Json(payload_count(c.call.body)); }},
      {"bench_bytes", RunMode::Main,
       [](CommandContext& c) -> CommandResult {
         const std::size_t n = arg_n(c);
         return orvel::Bytes(payload().begin(), payload().begin() + n);
       }},
      // The JSON text as a command's writer would have made it (the serialising itself is the
      // command's work, not the bridge's, so it is done once, ahead).
      {"bench_json", RunMode::Main,
       [](CommandContext& c) -> CommandResult {
         c.reply.deliver(orvel::ResolvedJson{json_text(arg_n(c)), true});
         return orvel::Deferred{};
       }},
      {"bench_stream", RunMode::Task, stream},
      {"bench_emit", RunMode::Main, emit_many},
      {"bench_scripts", RunMode::Main, scripts_through_platform},
  };
  for (auto& entry : orvel::program::command_dispatch()) list.push_back(std::move(entry));
  return list;
}

// ---- the baselines, straight on WebKit --------------------------------------------------------

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::size_t filled = 0;
  std::size_t chunk = 64 * 1024;
  for (;;) {
    body.resize(filled + chunk);
    gsize count = 0;
    if (!g_input_stream_read_all(stream, body.data() + filled, chunk, &count, nullptr, nullptr))
      count = 0;
    filled += count;
    if (count < chunk) break;
    chunk = filled;
  }
  body.resize(filled);
  g_object_unref(stream);
  return body;
}

// What a handler of the scheme transport cannot do without: the request's headers and body
// read from WebKit, and the call's own headers found among them.
bool read_call(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return false;
  for (const char* name :
       {"Content-Type", "Orvel-Callback", "Orvel-Error", "Orvel-Invoke-Key", "Origin"}) {
    if (soup_message_headers_get_one(headers, name) == nullptr) return false;
  }
  return !read_body(request).empty();
}

void on_raw_scheme(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  GBytes* answer = nullptr;
  const bool call = uri.find("/call") != std::string_view::npos;
  if (call && !read_call(request)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "not a call");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const bool wire = call || uri.find("/wire") != std::string_view::npos;
  const auto json = json_asked(uri);
  if (json) {
    const std::string& text = byte_array_text(*json);
    answer = g_bytes_new_static(text.data(), text.size());
  } else if (wire) {
    answer = g_bytes_new_static("\"1.0.0\"", 7);
  } else if (uri.ends_with("/key")) {
    answer = g_bytes_new(g_launch_key.data(), g_launch_key.size());
  } else if (const auto n = bytes_asked(uri)) {
    answer = g_bytes_new(payload().data(), *n);
  } else {
    auto* body = new std::vector<std::uint8_t>(read_body(request));
    if (uri.find("/sink") != std::string_view::npos) {
      const std::string count = std::to_string(body->size());
      delete body;
      answer = g_bytes_new(count.data(), count.size());
    } else {
      answer = g_bytes_new_with_free_func(
          body->data(), body->size(),
          [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
    }
  }
  const auto size = static_cast<gint64>(g_bytes_get_size(answer));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(answer);
  g_bytes_unref(answer);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  if (json) {
    soup_message_headers_append(headers, "Content-Type", "application/json");
  } else if (wire) {
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Orvel-Response");
    soup_message_headers_append(headers, "Orvel-Response", "ok");
    soup_message_headers_append(headers, "Content-Type", "application/json");
  } else {
    soup_message_headers_append(headers, "Content-Type", "application/octet-stream");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void evaluate(gpointer view, const std::string& script) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// The message echo: answers by evaluating `window.__benchRawReply(<message>)`; a message
// {"big": "json" or "bytes", "id", "n"} is answered instead with the text that the program's
// bench_json or bench_bytes would send, in the same JSON.parse form, by plain concatenation:
// `window.__benchRawBig(<id>, JSON.parse('<text>'))`.
//
// Short forms compare ways of answering: "E<id>" evaluates a script of its own for the reply,
// `window.__benchRawReply({id: <id>})`; "J<id>" the same with the argument written as JSON,
// `window.__benchRawReply({"id":<id>})`; "T<id>" the shape of the bridge's reply, a call with
// two arguments, `window.__benchRawTwo(<id>, "1.0.0")`; "C<id>" evaluates the same text every time,
// `window.__benchRawFirst()`, which answers the oldest waiting call (the engine's cache of
// compiled scripts serves it); "F<id>" calls one fixed function body with the id as its
// argument (webkit_web_view_call_async_javascript_function). A call text of the transport's
// form with the key "floor000000000000000" is answered `window.__benchRawReply({"floor":<callback>,
// "v":"1.0.0"})`.
constexpr std::string_view kFloorKey = "\"__ORVEL_INVOKE_KEY__\":\"floor000000000000000\"}";

void on_raw_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  const std::string_view message = text;
  if (!message.empty() && std::string_view("ECFJT").find(message[0]) != std::string_view::npos) {
    const char form = message[0];
    const auto id = static_cast<guint32>(std::strtoul(text + 1, nullptr, 10));
    g_free(text);
    if (form == 'F') {
      GVariantDict arguments;
      g_variant_dict_init(&arguments, nullptr);
      g_variant_dict_insert(&arguments, "id", "u", id);
      webkit_web_view_call_async_javascript_function(
          WEBKIT_WEB_VIEW(view), "window.__benchRawReply({id: id});", -1,
          g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
    } else if (form == 'C') {
      evaluate(view, "window.__benchRawFirst()");
    } else if (form == 'J') {
      evaluate(view, "window.__benchRawReply({\"id\":" + std::to_string(id) + "})");
    } else if (form == 'T') {
      evaluate(view, "window.__benchRawTwo(" + std::to_string(id) + ", \"1.0.0\")");
    } else {
      evaluate(view, "window.__benchRawReply({id: " + std::to_string(id) + "})");
    }
    return;
  }
  if (message.starts_with("{\"scripts\":")) {
    const auto asked = orvel::Json::parse(message);
    const std::size_t count = asked.at("scripts").get<std::size_t>();
    const std::string ids = asked.contains("ids") ? asked.at("ids").dump() : "";
    g_free(text);
    for (std::size_t i = 0; i < count; ++i) evaluate(view, tick_script(i, ids));
    return;
  }
  if (message.starts_with("{\"big\":")) {
    const auto asked = orvel::Json::parse(message);
    const std::size_t n = std::min<std::size_t>(asked.at("n").get<std::size_t>(), kMaxBytes);
    const std::string& big = asked.at("big") == "json" ? json_text(n) : byte_array_text(n);
    const std::string id = std::to_string(asked.at("id").get<unsigned>());
    std::string script;
    script.reserve(big.size() + 64);
    script += "window.__benchRawBig(";
    script += id;
    script += ", JSON.parse('";
    script += big;
    script += "'))";
    g_free(text);
    evaluate(view, script);
    return;
  }
  // A call as the message transport sends it: read as any handler must (its callback id from
  // the JSON text) and answered by the shortest reply, one JSON argument.
  if (message.starts_with("{\"cmd\":") && message.ends_with(kFloorKey)) {
    simdjson::ondemand::parser parser;
    const simdjson::padded_string padded(message);
    std::uint64_t id = 0;
    auto document = parser.iterate(padded);
    const bool read = !document.error() && !document["callback"].get_uint64().get(id);
    g_free(text);
    if (read)
      evaluate(view,
               "window.__benchRawReply({\"floor\":" + std::to_string(id) + ",\"v\":\"1.0.0\"})");
    return;
  }
  std::string script = "window.__benchRawReply(";
  script += message;
  script += ")";
  g_free(text);
  evaluate(view, script);
}

// The message sink: takes any text and answers its length, `window.__benchRawSunk(<length>)`.
void on_raw_sink(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  const std::string script = "window.__benchRawSunk(" + std::to_string(std::strlen(text)) + ")";
  g_free(text);
  evaluate(view, script);
}

// The first load of a web view: the moment to put the raw baselines on it. The page waits
// until they are there.
gboolean on_load_changed(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&params[0]));
  if (g_object_get_data(G_OBJECT(view), "bench-raw") != nullptr) return TRUE;
  g_object_set_data(G_OBJECT(view), "bench-raw", GINT_TO_POINTER(1));
  WebKitWebContext* context = webkit_web_view_get_context(view);
  webkit_web_context_register_uri_scheme(context, "benchraw", on_raw_scheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "benchraw");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "benchraw");
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "benchraw");
  g_signal_connect(content, "script-message-received::benchraw", G_CALLBACK(on_raw_message), view);
  webkit_user_content_manager_register_script_message_handler(content, "benchsink");
  g_signal_connect(content, "script-message-received::benchsink", G_CALLBACK(on_raw_sink), view);
  return TRUE;
}

// ---- the baseline through the platform layer ------------------------------------------------

void on_platform_scheme(std::shared_ptr<orvel::platform::SchemeRequest> request) {
  orvel::platform::HeaderList headers = {{"Content-Type", "application/octet-stream"},
                                         {"Access-Control-Allow-Origin", "*"}};
  if (const auto n = bytes_asked(request->uri())) {
    request->finish(200, std::move(headers),
                    std::vector<std::uint8_t>(payload().begin(), payload().begin() + *n));
    return;
  }
  auto body = request->take_body();
  if (request->uri().find("/wire") != std::string::npos) {
    // get_version's answer with the bridge's headers, through the platform layer.
    const std::string_view version = "\"1.0.0\"";
    request->finish(200,
                    {{"Access-Control-Allow-Origin", "*"},
                     {"Access-Control-Expose-Headers", "Orvel-Response"},
                     {"Orvel-Response", "ok"},
                     {"Content-Type", "application/json"}},
                    std::vector<std::uint8_t>(version.begin(), version.end()));
    return;
  }
  if (request->uri().find("/sink") != std::string::npos) {
    const std::string count = std::to_string(body.size());
    body.assign(count.begin(), count.end());
  }
  request->finish(200, std::move(headers), std::move(body));
}

}  // namespace

int main() {
  orvel::set_thread_name("main");
  payload();
  orvel::ShellBuilder builder = orvel::program::program_builder();
  builder.set_command_handler(bench_commands());
  g_launch_key = builder.launch_key().text();
  auto context = orvel::program::run_on_context_thread(orvel::program::build_app_context,
                                                       orvel::SourceLocation::current());
  if (!context) return 101;

  auto platform = orvel::platform::create_system_platform();
  if (!platform) orvel::panic("platform: " + platform.error());
  (*platform)->register_scheme("benchecho", true, on_platform_scheme);
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_load_changed, nullptr, nullptr);

  auto result = orvel::ShellBuilder::run_on(**platform, std::move(builder), std::move(*context));
  if (!result) orvel::panic("run: " + result.error().debug);
  return 0;
}
