/*
 * Passes each use of a response on to the transfer behind it, whose reads and end belong on the
 * loop thread. Reads are posted to the loop, and the blocking forms wait on the callback forms.
 * Status, headers and announced length come straight from the transfer without a post. A
 * moved-from response has no transfer, so the accessors and reads other than url() must not be
 * called on it.
 */
#include "shell/support/http/response.h"

#include "shell/support/http/loop.h"
#include "shell/support/http/transfer.h"
#include "shell/support/http/wait.h"

namespace orvel::http {

HttpResponse::HttpResponse(std::shared_ptr<detail::Transfer> transfer, std::string url)
    : transfer_(std::move(transfer)), url_(std::move(url)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;

HttpResponse& HttpResponse::operator=(HttpResponse&& other) noexcept {
  if (this != &other) {
    // Overwriting the pointer without this could run the old transfer's destructor on the calling
    // thread.
    release();
    transfer_ = std::move(other.transfer_);
    url_ = std::move(other.url_);
  }
  return *this;
}

HttpResponse::~HttpResponse() { release(); }

void HttpResponse::release() {
  if (!transfer_) return;
  // Copied out first, because the capture below empties transfer_ and the post still needs the
  // loop.
  const std::shared_ptr<Loop> loop = transfer_->loop();
  // The transfer is ended and freed on the loop thread, where its handles live.
  loop->post([t = std::move(transfer_)](bool live) {
    if (live) t->cancel();
  });
}

std::uint16_t HttpResponse::status() const { return transfer_->status(); }
const std::vector<Header>& HttpResponse::headers() const { return transfer_->headers(); }
std::optional<std::uint64_t> HttpResponse::announced_length() const {
  return transfer_->announced_length();
}
const std::shared_ptr<Loop>& HttpResponse::loop() const { return transfer_->loop(); }

namespace {

// Hands a read to the transfer on the loop thread; once the loop has ended, `done` hears
// Canceled at once.
template <class Done>
void read_on_loop(const std::shared_ptr<detail::Transfer>& transfer, Done done,
                  void (detail::Transfer::*read)(Done)) {
  // The captured pointer keeps the transfer alive until the read is handed over, even if the
  // response goes first.
  transfer->loop()->post([t = transfer, done = std::move(done), read](bool live) mutable {
    if (live)
      (t.get()->*read)(std::move(done));
    else
      done(unexpected(detail::canceled_error()));
  });
}

}  // namespace

void HttpResponse::next_chunk(ChunkDone done) {
  read_on_loop(transfer_, std::move(done), &detail::Transfer::next_chunk);
}

void HttpResponse::next_chunk_unchecked(ChunkDone done) {
  read_on_loop(transfer_, std::move(done), &detail::Transfer::next_chunk_unchecked);
}

void HttpResponse::collect_body(BodyDone done) {
  read_on_loop(transfer_, std::move(done), &detail::Transfer::collect);
}

Expected<std::optional<Bytes>, HttpError> HttpResponse::next_chunk() {
  // `done` converts to ChunkDone, so the inner call picks the callback overload and does not
  // recurse.
  return detail::wait_for<Expected<std::optional<Bytes>, HttpError>>(
      *loop(), [&](auto done) { next_chunk(std::move(done)); });
}

Expected<Body, HttpError> HttpResponse::collect_body() {
  return detail::wait_for<Expected<Body, HttpError>>(
      *loop(), [&](auto done) { collect_body(std::move(done)); });
}

}  // namespace orvel::http
