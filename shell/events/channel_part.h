// The shell's channel part "__ORVEL_CHANNEL__": its one command, fetch, hands the page a channel
// message that was too large for a script ("plugin:__ORVEL_CHANNEL__|fetch", exempt from the
// access check).
#pragma once

#include <optional>
#include <string_view>

#include "shell/core/plugin.h"

namespace orvel {

inline constexpr std::string_view kMissingChannelIdText = "missing channel id header";
inline constexpr std::string_view kDataNotFoundText = "data not found";

// The data id of the "Orvel-Channel-Id" header: decimal, optionally preceded by "+", at most
// 4,294,967,295; nullopt for anything else.
std::optional<std::uint32_t> parse_channel_data_id(std::string_view text);

PluginPtr create_channel_part();

}  // namespace orvel
