/*
 * Answers requests for the asset scheme. serve_asset_request takes the asked address and the
 * asking page's URL, asset_answer builds a refusal from them through asset_path and page_origin,
 * and finish hands it back. Nothing is looked up, so the path only appears in the text.
 */
#include "shell/bridge/asset_scheme.h"

#include "shell/support/base/percent.h"
#include "shell/support/base/utf8.h"
#include "shell/support/url/url.h"

namespace orvel::bridge {

std::string asset_path(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  constexpr std::string_view kBase = "orvel://localhost";
  std::string_view path;
  if (uri.substr(0, kBase.size()) == kBase) {
    path = uri.substr(kBase.size());
    if (!path.empty() && path.front() != '/') path = {};  // another host ("localhostx", a port)
  }
  // Done before decoding, so only a literal slash is cut: "/a%20b/" gives "a b", while "/a%2F"
  // gives "a/".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

std::string page_origin(std::string_view page_url) {
  auto url = Url::parse(page_url);
  if (!url || url->scheme() == "data") return "null";
  std::string out(url->scheme());
  out += "://";
  out += url->hostname();
  if (!url->port().empty()) {
    out += ':';
    out += url->port();
  }
  return out;
}

SchemeAnswer asset_answer(std::string_view uri, std::string_view page_url,
                          const std::optional<std::map<std::string, std::string>>& extra) {
  SchemeAnswer a;
  a.status = 500;
  a.headers.emplace_back("Content-Type", "text/plain");
  a.headers.emplace_back("Access-Control-Allow-Origin", page_origin(page_url));
  // Appended, not merged: an extra header named Content-Type becomes a second entry beside the
  // first.
  if (extra)
    for (const auto& [name, value] : *extra) a.headers.emplace_back(name, value);
  const std::string text = "asset not found: " + asset_path(uri);
  a.body.assign(text.begin(), text.end());
  return a;
}

void serve_asset_request(platform::Platform& platform,
                         const std::optional<std::map<std::string, std::string>>& extra,
                         const std::shared_ptr<platform::SchemeRequest>& request) {
  SchemeAnswer a = asset_answer(request->uri(), platform.webview_url(request->webview()), extra);
  request->finish(a.status, std::move(a.headers), std::move(a.body));
}

}  // namespace orvel::bridge
