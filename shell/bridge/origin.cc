/*
 * Decides whether a caller is local by comparing its URL with the application address stored at
 * construction, or with the asset address when none was given.
 */
#include "shell/bridge/origin.h"

namespace orvel::bridge {

OriginClassifier::OriginClassifier(const std::optional<Url>& app_address)
    : scheme_("orvel"), host_("localhost") {
  if (app_address) {
    scheme_ = std::string(app_address->scheme());
    host_ = std::string(app_address->hostname());
    port_ = app_address->port_number();
  }
}

CallerOrigin OriginClassifier::classify(const Url& caller) const {
  // No port is compared here, and this holds whatever application address was given.
  if (caller.scheme() == "orvel" && caller.hostname() == "localhost") return CallerOrigin::local();
  if (caller.scheme() == scheme_ && caller.hostname() == host_ && caller.port_number() == port_)
    return CallerOrigin::local();
  return CallerOrigin::remote(std::string(caller.href()));
}

}  // namespace orvel::bridge
