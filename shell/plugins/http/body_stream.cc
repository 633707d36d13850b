#include <chrono>
#include <optional>

#include "shell/events/pending_channel_data.h"
#include "shell/plugins/http/fetch_objects.h"
#include "shell/support/http/loop.h"

namespace orvel::http_plugin {
namespace {

// A body read holds back while more than this is on its way to pages (sent, not yet taken), so
// that a page slower than the network holds the data back in the connection, not in memory.
constexpr std::size_t kInFlightLimit = std::size_t{4} << 20;
// After this long the read sends anyway (and hears the channel's own limit if it is reached).
constexpr auto kInFlightPatience = std::chrono::seconds(30);
// How often a held piece looks again whether the pages have taken enough.
constexpr auto kInFlightRecheck = std::chrono::milliseconds(2);

void answer(const CommandReply& reply, const Status<>& outcome) {
  if (outcome)
    reply.resolve_value(Json(nullptr));
  else
    reply.refuse(outcome.error());
}

// The framing byte must not double a full buffer: grow it by exactly one byte.
Bytes framed(Bytes bytes) {
  if (bytes.size() == bytes.capacity()) {
    Bytes grown;
    grown.reserve(bytes.size() + 1);
    grown.assign(bytes.begin(), bytes.end());
    bytes = std::move(grown);
  }
  bytes.push_back(0);
  return bytes;
}

// One body on its way from the network to the page. Every step runs on the network thread,
// one at a time: a piece is asked for only once the one before it has been sent.
class Relay : public std::enable_shared_from_this<Relay> {
 public:
  Relay(std::shared_ptr<FetchResponse> response, PageChannel channel, CommandReply reply)
      : response_(std::move(response)), channel_(std::move(channel)), reply_(std::move(reply)) {}

  void pull() {
    response_->network->next_chunk(
        [self = shared_from_this()](auto piece) { self->arrived(std::move(piece)); });
  }

 private:
  void arrived(Expected<std::optional<Bytes>, http::HttpError> piece) {
    if (response_->cancel.fired()) return finish(unexpected(std::string("Request canceled")));
    if (!piece) return finish(unexpected(piece.error().to_string()));
    if (!*piece) {
      response_->network.reset();  // the connection goes back as soon as the body is read
      return finish(channel_->send_bytes({1}));
    }
    if ((*piece)->empty()) return pull();
    held_ = framed(std::move(**piece));
    held_since_ = std::chrono::steady_clock::now();
    offer();
  }

  void offer() {
    if (response_->cancel.fired()) return finish(unexpected(std::string("Request canceled")));
    if (pending_channel_data().reserved() > kInFlightLimit &&
        std::chrono::steady_clock::now() - held_since_ < kInFlightPatience) {
      response_->network->loop()->post_after(
          kInFlightRecheck, [self = shared_from_this()](bool live) {
            if (live)
              self->offer();
            else
              self->finish(unexpected(std::string("Request canceled")));
          });
      return;
    }
    auto sent = channel_->send_bytes(std::move(held_));
    if (!sent) return finish(std::move(sent));
    pull();
  }

  void finish(Status<> outcome) {
    if (done_) return;
    done_ = true;
    response_.reset();
    channel_.reset();  // the channel's end message goes before the answer
    answer(reply_, outcome);
  }

  std::shared_ptr<FetchResponse> response_;
  std::optional<PageChannel> channel_;
  CommandReply reply_;
  Bytes held_;
  std::chrono::steady_clock::time_point held_since_;
  bool done_ = false;
};

// A body that is here already (a data: URL): sent in one piece.
Status<> send_ready_body(FetchResponse& response, const PageChannel& channel) {
  Bytes body = std::move(*response.ready_body);
  response.ready_body.reset();
  if (!body.empty()) {
    body.push_back(0);
    if (auto sent = channel.send_bytes(std::move(body)); !sent) return sent;
  }
  return channel.send_bytes({1});
}

}  // namespace

void relay_body(std::shared_ptr<FetchResponse> response, PageChannel channel, CommandReply reply) {
  if (response->cancel.fired()) {
    reply.refuse("Request canceled");
    return;
  }
  if (!response->network) {
    Status<> sent = Ok{};
    {
      const PageChannel last = std::move(channel);  // its end message goes before the answer
      sent = response->ready_body ? send_ready_body(*response, last) : last.send_bytes({1});
    }
    answer(reply, sent);
    return;
  }
  std::make_shared<Relay>(std::move(response), std::move(channel), std::move(reply))->pull();
}

}  // namespace orvel::http_plugin
