#include "shell/events/channel_part.h"

#include <cstdint>

#include "shell/events/pending_channel_data.h"
#include "shell/support/base/ascii.h"
#include "shell/support/base/decimal.h"

namespace orvel {
namespace {

constexpr std::string_view kChannelIdHeader = "Orvel-Channel-Id";

// Main thread, at once: the parked body, removed; only the web view it was parked for gets it.
CommandResult fetch(CommandContext& c) {
  const std::string* header = nullptr;
  for (const auto& [name, value] : c.call.headers)
    if (ascii_iequals(name, kChannelIdHeader)) header = &value;
  if (header == nullptr) return fail(std::string(kMissingChannelIdText));
  auto id = parse_channel_data_id(*header);
  if (!id) return fail(std::string(kMissingChannelIdText));
  auto body = pending_channel_data().take(*id, c.call.view.id);
  if (!body) return fail(std::string(kDataNotFoundText));
  if (auto* bytes = std::get_if<Bytes>(&*body)) return std::move(*bytes);
  // The body is JSON text already: it goes out as it is, not parsed and written again.
  c.reply.deliver(ResolvedJson{std::move(std::get<JsonText>(*body).text)});
  return Deferred{};
}

}  // namespace

std::optional<std::uint32_t> parse_channel_data_id(std::string_view text) {
  return parse_decimal_u32(text, PlusSign::Allowed);
}

PluginPtr create_channel_part() {
  // Every page that gets a channel must be able to fetch its data, whatever the access table
  // grants it.
  return make_plugin("__ORVEL_CHANNEL__", {{"fetch", RunMode::Main, fetch, AccessCheck::Exempt}});
}

}  // namespace orvel
