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

#include "shell/core/command.h"
#include "shell/core/handle_table.h"
#include "shell/events/page_channel.h"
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

// Streams the body to the page on `channel` and answers `reply`: each piece as it arrives with
// the byte 0 appended, then the single byte 1, and null. A read failure ends it with the
// client's text after the pieces already sent; a cancel (before or during the read) with
// "Request canceled", no piece being sent after it; a failed send on the channel with its text.
// While more than 4 MiB of channel data is on its way to pages, the next piece waits (and the
// connection holds the rest) until the pages have taken some, for at most 30 seconds. Returns
// at once; the network's part runs on the HTTP client's network thread.
void relay_body(std::shared_ptr<FetchResponse> response, PageChannel channel, CommandReply reply);

}  // namespace orvel::http_plugin
