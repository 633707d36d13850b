// Classifying a caller's URL as local or remote. Built once; classify() runs on the main
// thread (it only reads).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/access/caller_origin.h"
#include "shell/support/url/url.h"

namespace orvel::bridge {

class OriginClassifier {
 public:
  // The application address: the front-end address when there is one, else the shell's own
  // asset address.
  explicit OriginClassifier(const std::optional<Url>& app_address);

  // Local: the asset address's scheme and host; or the application address's scheme, host and
  // port (default ports count as none). No custom scheme is registered by this program, so
  // every other URL is remote.
  CallerOrigin classify(const Url& caller) const;

 private:
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

}  // namespace orvel::bridge
