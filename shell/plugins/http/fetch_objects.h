// What `fetch` and `fetch_send` keep in the calling web view's handle table: the prepared
// request with its one-shot cancel signal (whose two ends get handles of their own, which the
// page never sees), and the response whose body is still to be read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/handle_table.h"
#include "shell/support/base/expected.h"
#include "shell/support/http/cancel.h"
#include "shell/support/http/client.h"

namespace orvel::http_plugin {

// The URL reported for a response that a data: URL answered.
inline constexpr std::string_view kDataUrlPlaceholder = "http://data-url.invalid/";

// A response made without the network (a data: URL).
struct ReadyResponse {
  std::string content_type;
  std::vector<std::uint8_t> body;
};

struct PreparedRequest {
  std::optional<http::HttpRequest> request;  // a network request
  std::optional<ReadyResponse> ready;        // or a ready answer
  http::CancelSignal cancel;
  Rid sender_rid = 0;    // the CancelSender entry
  Rid receiver_rid = 0;  // the CancelReceiver entry
};

struct CancelSender {
  http::CancelSignal signal;
};
struct CancelReceiver {
  http::CancelSignal signal;
};

struct FetchResponse {
  std::optional<http::HttpResponse> network;
  std::optional<std::vector<std::uint8_t>> ready_body;
  http::CancelSignal cancel;  // the request's signal: also ends a body read that waits
};

// Takes one message of the body stream to the page; an error text when it cannot.
using PieceSink = std::function<Status<>(std::vector<std::uint8_t>)>;

// Streams the body: each piece as it arrives with the byte 0 appended, then the single byte 1.
// A read failure ends it with the client's text after the pieces already sent. Blocks the
// calling thread while it waits on the network.
Status<> stream_body(FetchResponse& response, const PieceSink& send);

}  // namespace orvel::http_plugin
