#include "shell/support/http/response.h"

#include "shell/support/http/transfer.h"

namespace orvel::http {

HttpResponse::HttpResponse(std::unique_ptr<detail::Transfer> transfer, std::string url)
    : transfer_(std::move(transfer)), url_(std::move(url)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

std::uint16_t HttpResponse::status() const { return transfer_->status(); }
const std::vector<Header>& HttpResponse::headers() const { return transfer_->headers(); }
std::optional<std::uint64_t> HttpResponse::announced_length() const {
  return transfer_->announced_length();
}

Expected<std::optional<Bytes>, HttpError> HttpResponse::next_chunk() {
  return transfer_->next_chunk();
}

Expected<Body, HttpError> HttpResponse::collect_body() { return transfer_->collect_body(); }

}  // namespace orvel::http
