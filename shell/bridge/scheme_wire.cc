/*
 * Reads a request of the page's scheme into either a finished answer or a ParsedCall, and turns a
 * settled Answer into a response. read_scheme_request answers OPTIONS, other methods and a missing
 * web view itself; a POST goes to parse_post, whose error text becomes the body of a 500 answer.
 * scheme_reply serves the calls that got through. Each thread keeps the last Origin it parsed;
 * nothing else is held between requests.
 */
#include "shell/bridge/scheme_wire.h"

#include <optional>
#include <string>

#include "shell/bridge/json_reader.h"
#include "shell/bridge/text.h"
#include "shell/support/base/ascii.h"
#include "shell/support/base/decimal.h"
#include "shell/support/base/mime_type.h"
#include "shell/support/base/percent.h"
#include "shell/support/base/trim.h"
#include "shell/support/base/utf8.h"

namespace orvel::bridge {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctets = "application/octet-stream";
constexpr std::string_view kText = "text/plain";

std::vector<std::uint8_t> to_bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Every answer of this scheme carries these.
platform::HeaderList cors_headers() {
  // Without the second header a cross-origin script could not read Orvel-Response, which is how
  // scheme_reply marks success or error.
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Expose-Headers", "Orvel-Response"}};
}

SchemeAnswer plain_answer(int status, std::string_view text) {
  SchemeAnswer a{status, cors_headers(), to_bytes(text)};
  a.headers.emplace_back("Content-Type", std::string(kText));
  return a;
}

// A required header whose value must be printable ASCII.
Expected<std::string_view> required_header(const platform::HeaderList& headers,
                                           std::string_view name, const char* missing,
                                           const char* not_text) {
  // The view returned below points into `headers`, so it is good only while that list stays alive
  // and unchanged.
  const std::string* v = find_header(headers, name);
  if (v == nullptr) return unexpected(std::string(missing));
  if (!is_printable_ascii(*v)) return unexpected(std::string(not_text));
  return std::string_view(*v);
}

Expected<CallbackId> callback_header(const platform::HeaderList& headers, std::string_view name,
                                     const char* missing, const char* not_text,
                                     const char* not_number) {
  auto v = required_header(headers, name, missing, not_text);
  if (!v) return unexpected(std::move(v).error());
  const auto id = parse_decimal_u32(*v);
  if (!id) return unexpected(std::string(not_number));
  return *id;
}

// Checks run in a fixed order and the first failure is returned: content type syntax, launch key,
// Origin, the two callback ids, then the body. A well-formed but unsupported content type is
// therefore refused only after the headers have passed.
Expected<ParsedCall> parse_post(std::string_view uri, const platform::HeaderList& headers,
                                std::vector<std::uint8_t> body) {
  ParsedCall call;
  call.command = command_from_uri(uri);

  // The content type, kept as its essence and as the text the page sent.
  std::string essence(kOctets);
  // These defaults also stand when the header is present but not printable ASCII, so such a body
  // is taken as raw bytes.
  std::string_view content_type = kOctets;
  if (const std::string* ct = find_header(headers, "Content-Type");
      ct != nullptr && is_printable_ascii(*ct)) {
    const auto media_type = parse_mime_type(*ct);
    if (!media_type || !media_type->well_formed) {
      return unexpected(std::string("unknown content type"));
    }
    // The essence drops parameters: "application/json; charset=utf-8" is compared as
    // "application/json", while the error text below quotes the header as sent.
    essence = media_type->essence();
    content_type = trim(*ct, kSpaceTab);
  }

  auto key = required_header(headers, "Orvel-Invoke-Key", "missing Orvel-Invoke-Key header",
                             "Orvel invoke key header value must be a string");
  if (!key) return unexpected(std::move(key).error());
  call.launch_key = std::string(*key);

  auto origin = required_header(headers, "Origin", "missing Origin header",
                                "Origin header value must be a string");
  if (!origin) return unexpected(std::move(origin).error());
  // A page sends the same Origin with every call: the last one read is kept, parsed.
  thread_local std::string last_origin;
  thread_local std::optional<Url> last_caller;
  if (!last_caller || last_origin != *origin) {
    auto caller = Url::parse(*origin);
    if (!caller) return unexpected(std::string("Origin header is not a valid URL"));
    // The pair is replaced only after the parse succeeded, so a refused Origin leaves the earlier
    // text and URL matching each other.
    last_caller = std::move(caller).value();
    last_origin = *origin;
  }
  call.caller = *last_caller;

  auto ok = callback_header(headers, "Orvel-Callback", "missing Orvel-Callback header",
                            "Orvel callback header value must be a string",
                            "Orvel callback header value must be a numeric string");
  if (!ok) return unexpected(std::move(ok).error());
  call.ok = *ok;
  auto err = callback_header(headers, "Orvel-Error", "missing Orvel-Error header",
                             "Orvel error header value must be a string",
                             "Orvel error header value must be a numeric string");
  if (!err) return unexpected(std::move(err).error());
  call.err = *err;

  // The size is taken before the body is moved away.
  call.body_size = body.size();
  if (essence == kOctets) {
    call.body = std::move(body);
  } else if (essence == kJson) {
    // An empty body is no JSON value and would fail in read_json; here it means an empty object.
    // Exactly "{}" takes the same short way, while "{ }" goes through the reader.
    if (body.empty() || (body.size() == 2 && body[0] == '{' && body[1] == '}')) {
      call.body = Json::object();
    } else {
      // No options are passed, so a repeated member is not refused; the last value stays.
      auto value =
          read_json(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
      if (!value) return unexpected(std::move(value).error());
      call.body = std::move(value).value();
    }
  } else {
    return unexpected("content type " + std::string(content_type) + " is not implemented");
  }

  for (const auto& [name, value] : headers) call.headers.emplace(name, value);  // first wins
  return call;
}

}  // namespace

// Names match without regard to ASCII case, and the first match wins. The pointer leads into
// `headers`.
const std::string* find_header(const platform::HeaderList& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (ascii_iequals(n, name)) return &v;
  return nullptr;
}

std::string command_from_uri(std::string_view uri) {
  // Skip "scheme:" and, when present, "//authority"; the path ends at "?" or "#".
  std::string_view rest = uri;
  if (const auto colon = rest.find(':'); colon != std::string_view::npos)
    rest.remove_prefix(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto path = rest.find_first_of("/?#");
    // An address with no path leaves nothing, and the command is then empty.
    rest.remove_prefix(path == std::string_view::npos ? rest.size() : path);
  }
  // The cut comes before decoding, so an escaped "?" stays in the command: "/a%3Fb?x=1" becomes
  // "/a%3Fb", then "a%3Fb", then "a?b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // Decoded bytes need not be UTF-8, so they are made valid text last.
  return utf8_lossy(percent_decode(rest));
}

SchemeOutcome read_scheme_request(std::string_view method, std::string_view uri,
                                  const platform::HeaderList& headers,
                                  std::vector<std::uint8_t> body, bool webview_alive) {
  // A preflight is answered before the web view is looked at. It allows the request headers that
  // parse_post requires, which a cross-origin page could not send otherwise.
  if (method == "OPTIONS") {
    SchemeAnswer a{200, cors_headers(), {}};
    a.headers.emplace_back("Access-Control-Allow-Headers", "*");
    return a;
  }
  if (method != "POST") return plain_answer(405, "only POST and OPTIONS are allowed");
  if (!webview_alive) return plain_answer(500, "failed to acquire webview reference");
  auto call = parse_post(uri, headers, std::move(body));
  if (!call) return plain_answer(500, call.error());
  return std::move(call).value();
}

// The status is 200 for a rejection too; only Orvel-Response tells it from a success. JSON text
// goes out as it stands, without the check reply_script makes, because here it is a response body
// and not part of a script.
SchemeAnswer scheme_reply(Answer answer) {
  SchemeAnswer a{200, cors_headers(), {}};
  const char* response = "ok";
  std::string_view type = kJson;
  if (auto* json = std::get_if<ResolvedJson>(&answer)) {
    a.body = to_bytes(json->text);
  } else if (auto* bytes = std::get_if<ResolvedBytes>(&answer)) {
    a.body = std::move(bytes->bytes);
    type = kOctets;
  } else {
    a.body = to_bytes(dump_json(std::get<Rejected>(answer).value));
    response = "error";
  }
  a.headers.emplace_back("Orvel-Response", response);
  a.headers.emplace_back("Content-Type", std::string(type));
  return a;
}

}  // namespace orvel::bridge
