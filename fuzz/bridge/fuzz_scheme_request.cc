// Feeds arbitrary requests to the "ipc" scheme's reader. The input is read as a method line, a
// URI line, header lines "name: value" up to an empty line, and the body. Besides crashes and
// sanitizer reports it checks that every answer carries the CORS headers, that a parse
// failure is a 500 text without "Orvel-Response", and that a call's reply serialises.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/scheme_wire.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string_view next_line(std::string_view& in) {
  const auto nl = in.find('\n');
  std::string_view line = in.substr(0, nl);
  in.remove_prefix(nl == std::string_view::npos ? in.size() : nl + 1);
  return line;
}

void check_cors(const orvel::platform::HeaderList& h) {
  check(orvel::bridge::find_header(h, "Access-Control-Allow-Origin") != nullptr);
  check(orvel::bridge::find_header(h, "Access-Control-Expose-Headers") != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string method(next_line(in));
  const std::string uri(next_line(in));
  orvel::platform::HeaderList headers;
  while (!in.empty()) {
    std::string_view line = next_line(in);
    if (line.empty()) break;
    const auto colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    std::string_view value =
        colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    headers.emplace_back(std::string(name), std::string(value));
  }
  std::vector<std::uint8_t> body(in.begin(), in.end());
  const bool alive = size % 7 != 0;

  auto outcome = orvel::bridge::read_scheme_request(method, uri, headers, std::move(body), alive);
  if (auto* answer = std::get_if<orvel::bridge::SchemeAnswer>(&outcome)) {
    check_cors(answer->headers);
    check(orvel::bridge::find_header(answer->headers, "Orvel-Response") == nullptr);
    check(answer->status == 200 || answer->status == 405 || answer->status == 500);
    return 0;
  }
  auto& call = std::get<orvel::bridge::ParsedCall>(outcome);
  check(method == "POST" && alive && call.caller.has_value());
  // The refusal the bridge would write for this key, and the body echoed back.
  auto refused = orvel::bridge::scheme_reply(
      orvel::Rejected{orvel::Json("Command " + call.command + " not allowed by ACL")});
  check_cors(refused.headers);
  check(!refused.body.empty() && refused.body.front() == '"');
  if (auto* json = std::get_if<orvel::Json>(&call.body)) {
    auto echoed = orvel::bridge::scheme_reply(orvel::Rejected{*json});
    check(!echoed.body.empty());
  }
  return 0;
}
