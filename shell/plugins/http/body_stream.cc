#include "shell/plugins/http/fetch_objects.h"

namespace orvel::http_plugin {

Status<> stream_body(FetchResponse& response, const PieceSink& send) {
  if (response.ready_body) {
    std::vector<std::uint8_t> body = std::move(*response.ready_body);
    response.ready_body.reset();
    if (!body.empty()) {
      body.push_back(0);
      if (auto sent = send(std::move(body)); !sent) return sent;
    }
    return send({1});
  }
  if (!response.network) return send({1});
  for (;;) {
    auto piece = response.network->next_chunk();
    if (!piece) return unexpected(piece.error().to_string());
    if (!*piece) break;
    std::vector<std::uint8_t> bytes = std::move(**piece);
    if (bytes.empty()) continue;
    // The framing byte must not double a full buffer: grow it by exactly one byte.
    if (bytes.size() == bytes.capacity()) {
      std::vector<std::uint8_t> framed;
      framed.reserve(bytes.size() + 1);
      framed.assign(bytes.begin(), bytes.end());
      bytes = std::move(framed);
    }
    bytes.push_back(0);
    if (auto sent = send(std::move(bytes)); !sent) return sent;
  }
  response.network.reset();  // the connection goes back as soon as the body is read
  return send({1});
}

}  // namespace orvel::http_plugin
