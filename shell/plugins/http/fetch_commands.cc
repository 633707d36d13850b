/*
 * Serves a page's HTTP requests in steps tied together by handles in the web view's table. fetch
 * checks the configuration and the URL scope and stores a prepared request without sending it;
 * fetch_send sends it and answers with the head and a handle to the response; fetch_read_body
 * takes that response out of the table and relays its body over a channel. fetch_cancel fires the
 * signal that the prepared request and its response carry. A data: URL takes the same steps with a
 * ready answer, so the page needs no separate case for it.
 */
#include <chrono>
#include <future>
#include <limits>
#include <map>
#include <utility>

#include "shell/access/authority.h"
#include "shell/core/shell.h"
#include "shell/events/page_channel.h"
#include "shell/plugins/http/data_url.h"
#include "shell/plugins/http/fetch_config.h"
#include "shell/plugins/http/fetch_objects.h"
#include "shell/plugins/http/http_state.h"
#include "shell/plugins/http/url_scope.h"
#include "shell/plugins/http/utf8_text.h"
#include "shell/support/http/status.h"

namespace orvel::http_plugin {
namespace {

constexpr std::string_view kUserAgent = "orvel-plugin-http/2.5.0";

// Compares bytes, so a header is found only when the list holds its name in the same case; the
// callers here ask in lower case.
bool has_header(const std::vector<http::Header>& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (h.name == name) return true;
  }
  return false;
}

// The ASCII serialisation of the origin of the web view's current page; none when the page
// address cannot be read. Task thread: asks the main thread and waits for its answer (or for
// the post to be dropped at shutdown).
std::optional<std::string> page_origin(CommandContext& c) {
  using Answer = std::optional<std::string>;
  // Guarantees an answer. If the posted job is destroyed without having run, the destructor
  // answers none; otherwise the waiting thread would get a broken-promise exception from the
  // future.
  struct Once {
    std::promise<Answer> promise;
    bool done = false;
    ~Once() {
      if (!done) promise.set_value(std::nullopt);
    }
  };
  auto once = std::make_shared<Once>();
  std::future<Answer> answer = once->promise.get_future();
  // The job holds the shell weakly, so waiting in the queue does not keep it alive, and it copies
  // the view's id because the job runs on another thread.
  c.shell->post_to_main([once, shell = std::weak_ptr<Shell>(c.shell), id = c.call.view.id] {
    Answer origin;
    if (auto s = shell.lock()) {
      std::string url = s->platform().webview_url(id);
      if (auto parsed = Url::parse(url)) origin = parsed->origin();
    }
    once->promise.set_value(std::move(origin));
    // Stops the destructor from setting the promise a second time, which would throw from a
    // destructor and end the process.
    once->done = true;
  });
  // Gives up this thread's share before waiting. With it still held, a dropped job would not be
  // the last owner, the destructor would not run, and get() would block forever.
  once.reset();
  return answer.get();
}

// The URL scope of a call: the plugin's global scope, then the command scopes of its rules.
Expected<UrlScope, std::string> call_scope(const CommandContext& c) {
  UrlScope scope;
  // A call without an authority gets a scope with no parts, and UrlScope::allows decides what that
  // means. A scope that cannot be read is an error, not an empty scope.
  if (!c.call.authority) return scope;
  auto global = c.call.authority->global_scope("http", url_scope_kind());
  if (!global) return unexpected(std::move(global).error());
  scope.parts.push_back(std::move(*global));
  auto command = c.call.authority->command_scope(c.call.rules, url_scope_kind());
  if (!command) return unexpected(std::move(command).error());
  for (auto& part : *command) scope.parts.push_back(std::move(part));
  return scope;
}

// Adds a prepared request and the two ends of its cancel signal.
Json add_prepared(HandleTable& table, std::shared_ptr<PreparedRequest> prepared) {
  // Both ends go in first because the prepared request records their handles, and the last add
  // gives the pointer away. The handle returned to the page is the request's; fetch_send and
  // fetch_cancel look up the ends through it.
  prepared->sender_rid = table.add(std::make_shared<CancelSender>(CancelSender{prepared->cancel}));
  prepared->receiver_rid =
      table.add(std::make_shared<CancelReceiver>(CancelReceiver{prepared->cancel}));
  return table.add(std::move(prepared));
}

CommandResult fetch(CommandContext& c, const HttpState& state) {
  auto config = c.args().required<ClientConfig>("clientConfig");
  if (!config) return fail(std::move(config).error());
  ClientConfig& cfg = *config;
  if (!valid_method(cfg.method)) return fail("invalid HTTP method");
  auto headers = build_header_list(cfg.headers);
  if (!headers) return fail(std::move(headers).error());

  const Url& url = *cfg.url;
  std::string scheme(url.scheme());
  std::string href(url.href());
  auto table = c.shell->webview_handles(c.call.view.id);

  // Answered before the scope check, since nothing is fetched from the network. Decoding happens
  // here, so a malformed URL fails in fetch and not later in fetch_send.
  if (scheme == "data") {
    auto data = process_data_url(href);
    if (!data) return fail(std::string(data_url_error_text(data.error())));
    auto prepared = std::make_shared<PreparedRequest>();
    prepared->ready = ReadyResponse{std::move(data->media_type), std::move(data->body)};
    return add_prepared(*table, std::move(prepared));
  }
  if (scheme != "http" && scheme != "https") return fail("scheme " + scheme + " not supported");

  auto scope = call_scope(c);
  if (!scope) return fail(std::move(scope).error());
  if (!scope->allows(href)) return fail("url not allowed on the configured scope: " + href);
  if (cfg.danger) return fail("dangerous settings used but are not enabled");

  http::ClientOptions options;
  if (cfg.connect_timeout_ms) {
    // Milliseconds count in a signed type, so a larger unsigned value would wrap:
    // 18446744073709551615 would become -1. The bound turns it into the longest timeout instead.
    options.connect_timeout = std::chrono::milliseconds(
        std::min<std::uint64_t>(*cfg.connect_timeout_ms, std::numeric_limits<long>::max()));
  }
  if (cfg.max_redirections) options.max_redirects = *cfg.max_redirections;
  if (cfg.proxy) {
    auto proxies = build_proxies(*cfg.proxy);
    // Wrapped as a builder error so that a bad proxy reads like the failures of HttpClient::create
    // below.
    if (!proxies) {
      return fail(
          http::HttpError{http::ErrorKind::Builder, std::nullopt, proxies.error()}.to_string());
    }
    options.proxies = std::move(*proxies);
  }
  // The plugin's one jar, so a cookie set by one response is sent with later requests.
  options.cookies = state.jar;
  options.trust_override_pem = state.trust_override_pem;
  auto client = http::HttpClient::create(std::move(options));
  if (!client) return fail(client.error().to_string());

  std::vector<http::Header>& list = *headers;
  bool post_or_put = cfg.method == "POST" || cfg.method == "PUT";
  // States an empty body outright, as servers may insist on a length for these methods. The
  // comparison is case-sensitive.
  if (post_or_put && !cfg.data) list.push_back({"content-length", "0"});
  // A range of a compressed body cannot be decompressed by itself, so the server is asked for
  // plain bytes.
  if (has_header(list, "range")) list.push_back({"accept-encoding", "identity"});
  if (!has_header(list, "user-agent")) list.push_back({"user-agent", std::string(kUserAgent)});
  // Left until the checks have passed, because it blocks this thread on the main one. Without a
  // readable page address the request goes out with no origin added here.
  if (auto origin = page_origin(c)) list.push_back({"origin", std::move(*origin)});

  auto prepared = std::make_shared<PreparedRequest>();
  http::HttpRequest request = client->request(cfg.method, href);
  for (auto& h : list) request.header(std::move(h.name), std::move(h.value));
  if (cfg.data) request.body(std::move(*cfg.data));
  request.cancel_on(prepared->cancel);
  prepared->request = std::move(request);
  return add_prepared(*table, std::move(prepared));
}

// Names grouped at their first appearance, each name's values in the order received.
Expected<Json, std::string> grouped_headers(const std::vector<http::Header>& headers) {
  // The map sorts by name, so this list keeps the order of first appearance: a:1, b:2, a:3 comes
  // out as a:1, a:3, b:2. The map's pointers refer into `headers`, which must stay unchanged until
  // the end.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const std::string*>> values;
  for (const auto& h : headers) {
    // One value that is not UTF-8 fails the whole head, since JSON text cannot carry it unchanged.
    if (auto bad = utf8_error_text(h.value)) return unexpected(std::move(*bad));
    auto [it, fresh] = values.try_emplace(h.name);
    if (fresh) order.push_back(h.name);
    it->second.push_back(&h.value);
  }
  Json out = Json::array();
  for (const auto& name : order) {
    for (const std::string* v : values[name]) out.push_back(Json::array({name, *v}));
  }
  return out;
}

// Answers fetch_send with the response head, its members in the order the page reads them:
// status, statusText, headers, url, rid.
void reply_head(const CommandReply& reply, std::uint16_t status, const Json& headers,
                std::string url, Rid rid) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["status"] = status;
  // A status without a known phrase gives an empty statusText, not an error.
  out["statusText"] = std::string(http::reason_phrase(status).value_or(""));
  out["headers"] = headers;
  out["url"] = std::move(url);
  out["rid"] = rid;
  reply.deliver(ResolvedJson{out.dump(-1, ' ', false, Json::error_handler_t::replace)});
}

// Network thread: the head of a sent request has arrived, or the send failed.
void head_arrived(const CommandReply& reply, const std::shared_ptr<HandleTable>& table,
                  Rid request_rid, std::shared_ptr<FetchResponse> response,
                  Expected<http::HttpResponse, http::HttpError> sent) {
  if (!sent) {
    // The same text that fetch_send gives for a request canceled before it was sent, so the page
    // sees one message for both.
    if (sent.error().kind == http::ErrorKind::Canceled) {
      table->close(request_rid);
      reply.refuse("Request canceled");
      return;
    }
    reply.refuse(sent.error().to_string());
    return;
  }
  auto headers = grouped_headers(sent->headers());
  if (!headers) {
    reply.refuse(headers.error());
    return;
  }
  // Status and URL are copied out before the move below leaves `sent` empty; the headers are
  // already in the JSON.
  std::uint16_t status = sent->status();
  std::string url = sent->url();
  response->network = std::move(*sent);
  // Added once the network response is in place, because from here on a handle leads to it.
  Rid out = table->add(std::move(response));
  reply_head(reply, status, *headers, std::move(url), out);
}

CommandResult fetch_send(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  auto table = c.shell->webview_handles(c.call.view.id);
  auto prepared = table->get<PreparedRequest>(*rid);
  if (!prepared) return fail(invalid_rid_text(*rid));
  // The receiving end of the cancel signal is taken once: a request is sent at most once.
  if (!table->get<CancelReceiver>(prepared->receiver_rid) ||
      !table->close(prepared->receiver_rid)) {
    return fail(invalid_rid_text(prepared->receiver_rid));
  }
  // Catches a cancel that came between fetch and fetch_send; nothing has gone out yet.
  if (prepared->cancel.fired()) {
    table->close(*rid);
    return fail("Request canceled");
  }

  auto response = std::make_shared<FetchResponse>();
  // The cancel signal outlives the head: the sending end stays in the table, so fetch_cancel can
  // still fire while the body is being read.
  response->cancel = prepared->cancel;
  if (prepared->ready) {
    Json headers = Json::array({Json::array({"content-type", prepared->ready->content_type})});
    // The body moves out before `ready` is reset, which would destroy it.
    response->ready_body = std::move(prepared->ready->body);
    prepared->ready.reset();
    Rid out = table->add(response);
    reply_head(c.reply, 200, headers, std::string(kDataUrlPlaceholder), out);
    return Deferred{};
  }

  // The wait for the head holds no thread: the answer comes from the network thread.
  prepared->request->send([reply = c.reply, table, request_rid = *rid,
                           response = std::move(response)](auto sent) mutable {
    // Runs after the command has returned, so the callback owns what it needs: its own reply, a
    // share of the table and the response.
    head_arrived(reply, table, request_rid, std::move(response), std::move(sent));
  });
  return Deferred{};
}

CommandResult fetch_read_body(CommandContext& c) {
  auto args = c.args();
  auto rid = args.required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  // Read before the response is taken out, so a bad channel argument leaves the response in the
  // table for another try.
  auto channel = args.required<PageChannel>("streamChannel");
  if (!channel) return fail(std::move(channel).error());
  auto table = c.shell->webview_handles(c.call.view.id);
  auto response = table->get<FetchResponse>(*rid);
  // Taken out of the table: a second read of the same response finds nothing.
  if (!response || !table->close(*rid)) return fail(invalid_rid_text(*rid));
  relay_body(std::move(response), std::move(*channel), c.reply);
  return Deferred{};
}

CommandResult fetch_cancel(CommandContext& c) {
  auto rid = c.args().required<Rid>("rid");
  if (!rid) return fail(std::move(rid).error());
  auto table = c.shell->webview_handles(c.call.view.id);
  auto prepared = table->get<PreparedRequest>(*rid);
  if (!prepared) return fail(invalid_rid_text(*rid));
  auto sender = table->get<CancelSender>(prepared->sender_rid);
  // Closing the sending end makes a cancel work once; a second one is refused with the sender's
  // handle in the error.
  if (!sender || !table->close(prepared->sender_rid)) {
    return fail(invalid_rid_text(prepared->sender_rid));
  }
  sender->signal.fire();
  return Json(nullptr);
}

}  // namespace

// fetch must stay off the main thread: page_origin blocks until the main thread has answered and
// would otherwise wait on itself. fetch_cancel waits for nothing and can run there. The lambda's
// share of `state` keeps the jar alive as long as the command list.
CommandList fetch_commands(std::shared_ptr<HttpState> state) {
  return {
      {"fetch", RunMode::Task, [state](CommandContext& c) { return fetch(c, *state); }},
      // Both answer later, from the HTTP client's network thread: waiting on a server holds no
      // thread of the runtime.
      {"fetch_send", RunMode::Task, &fetch_send},
      {"fetch_read_body", RunMode::Task, &fetch_read_body},
      {"fetch_cancel", RunMode::Main, &fetch_cancel},
  };
}

}  // namespace orvel::http_plugin
