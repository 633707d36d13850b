/*
 * Serialises answers itself and delivers them as finished text, so that the member order survives.
 */
#include "shell/commands/main_query.h"

namespace orvel {

CommandResult reply_ordered(CommandContext& c, const OrderedJson& value) {
  c.reply.deliver(
      ResolvedJson{value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  // The reply has already been delivered, so no value is returned.
  return Deferred{};
}

CommandResult answer_from_main(CommandContext& c, std::function<MainAnswer(Shell&)> question) {
  return continue_in(RunMode::Main, c,
                     [question = std::move(question)](CommandContext& ctx) -> CommandResult {
                       auto answer = question(*ctx.shell);
                       if (!answer) return fail(std::move(answer).error());
                       return reply_ordered(ctx, *answer);
                     });
}

}  // namespace orvel
