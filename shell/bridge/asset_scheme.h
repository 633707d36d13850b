// The shell's asset scheme "orvel://localhost". This program embeds no front-end files, so
// every request is answered "asset not found".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/scheme_wire.h"
#include "shell/platform/platform.h"

namespace orvel::bridge {

// The asked path: the URL without query and fragment, after "orvel://localhost" (another host
// gives the empty path), one trailing "/" removed, percent-decoded, a leading "/" removed;
// empty becomes "index.html".
std::string asset_path(std::string_view uri);

// "scheme://host[:port]" of the page's URL; "null" for a data URL or a URL that does not parse.
std::string page_origin(std::string_view page_url);

// The answer: 500, text/plain, the page's origin allowed, the extra headers, the text.
SchemeAnswer asset_answer(std::string_view uri, std::string_view page_url,
                          const std::optional<std::map<std::string, std::string>>& extra);

// Answers one request. Main thread.
void serve_asset_request(platform::Platform& platform,
                         const std::optional<std::map<std::string, std::string>>& extra,
                         const std::shared_ptr<platform::SchemeRequest>& request);

}  // namespace orvel::bridge
