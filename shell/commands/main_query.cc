#include "shell/commands/main_query.h"

namespace orvel {
namespace {

// The promise of one question. Fulfilled by the posted function; if that function is destroyed
// without running (the loop has ended), the last share of this record answers for it.
struct PendingAnswer {
  std::promise<MainAnswer> promise;
  bool answered = false;
  void answer(MainAnswer a) {
    answered = true;
    promise.set_value(std::move(a));
  }
  ~PendingAnswer() {
    if (!answered) promise.set_value(unexpected(std::string(kSendFailedText)));
  }
};

}  // namespace

MainAnswer ask_main(CommandContext& c, std::function<MainAnswer(Shell&)> question) {
  auto pending = std::make_shared<PendingAnswer>();
  std::future<MainAnswer> answer = pending->promise.get_future();
  std::weak_ptr<Shell> weak = c.shell;
  c.shell->post_to_main([pending = std::move(pending), weak, question = std::move(question)] {
    auto shell = weak.lock();
    if (!shell) return;  // the record's destructor answers
    pending->answer(question(*shell));
  });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return unexpected(std::string(kReceiveFailedText));
  }
}

CommandResult reply_ordered(CommandContext& c, const OrderedJson& value) {
  c.reply.deliver(
      ResolvedJson{value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  return Deferred{};
}

CommandResult answer_from_main(CommandContext& c, std::function<MainAnswer(Shell&)> question) {
  auto answer = ask_main(c, std::move(question));
  if (!answer) return fail(std::move(answer).error());
  return reply_ordered(c, *answer);
}

}  // namespace orvel
