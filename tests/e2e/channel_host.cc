// The program as the end-to-end "channels" suite drives it: the program's own start-up (its six
// plugins, its command handler, its context built on the context thread, the run step) with
// three differences that only tests have:
// - the window opens https://FRONTEND_HOST/channels/index.html (the same origin as the tool
//   page), the suite's page;
// - one more command, "e2e_stream" {channel, count, size, raw}: sends `count` messages on the
//   page channel, each `size` bytes (raw: bytes whose first is the message's number modulo 256;
//   else a JSON string of that many bytes, quotes included, starting with the number), then
//   drops the channel, so the end message follows;
// - the file-system plugin's leading-dot rule is on ("requireLiteralLeadingDot"), so the
//   program's own scope keeps out of hidden folders and what a pick in a dialog opens to the
//   page can be seen from it.
#include <string>

#include "context/app_context.h"
#include "shell/app/builder.h"
#include "shell/core/fatal.h"
#include "shell/core/source_location.h"
#include "shell/events/page_channel.h"
#include "src/lib/app.h"
#include "src/lib/context_thread.h"

namespace {

// Task thread.
orvel::CommandResult stream(orvel::CommandContext& c) {
  const auto args = c.args();
  auto channel = args.required<orvel::PageChannel>("channel");
  if (!channel) return orvel::fail(channel.error());
  auto count = args.required<std::uint32_t>("count");
  if (!count) return orvel::fail(count.error());
  auto size = args.required<std::uint32_t>("size");
  if (!size) return orvel::fail(size.error());
  auto raw = args.optional<bool>("raw");
  if (!raw) return orvel::fail(raw.error());
  for (std::uint32_t i = 0; i < *count; ++i) {
    orvel::Status<> sent = orvel::Ok{};
    if (raw->value_or(false)) {
      orvel::Bytes bytes(*size, 'x');
      if (!bytes.empty()) bytes[0] = static_cast<std::uint8_t>(i % 256);
      sent = channel->send_bytes(std::move(bytes));
    } else {
      std::string text = std::to_string(i);
      const std::size_t length = *size >= 2 ? *size - 2 : 0;
      text.resize(std::max(length, text.size()), 'x');
      sent = channel->send(orvel::Json(std::move(text)));
    }
    if (!sent) return orvel::fail(sent.error());
  }
  return orvel::Json(nullptr);
}

}  // namespace

int main() {
  orvel::set_thread_name("main");
  orvel::ShellBuilder builder = orvel::program::program_builder();
  orvel::CommandList commands = orvel::program::command_dispatch();
  commands.push_back({"e2e_stream", orvel::RunMode::Task, stream});
  builder.set_command_handler(std::move(commands));
  auto context = orvel::program::run_on_context_thread(orvel::program::build_app_context,
                                                       orvel::SourceLocation::current());
  if (!context) return 101;
  for (auto& window : context->settings.windows) window.url.value = "/channels/index.html";
  context->settings.plugins["fs"]["requireLiteralLeadingDot"] = true;
  auto result = orvel::ShellBuilder::run(std::move(builder), std::move(*context));
  if (!result) orvel::panic("error while running orvel application: " + result.error().debug);
  return 0;
}
