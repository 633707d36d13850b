#include "shell/core/command.h"

#include "shell/core/args.h"
#include "shell/core/fatal.h"
#include "shell/support/tasks/task_runtime.h"

namespace orvel {

Expected<std::string> CommandCall::string_arg(std::string_view command_name,
                                              std::string_view key) const {
  return ArgReader(*this, command_name).required<std::string>(key);
}

CommandReply::CommandReply(CallerView view, std::string command, CallbackId ok, CallbackId err,
                           Responder responder)
    : view_(std::move(view)),
      command_(std::move(command)),
      ok_(ok),
      err_(err),
      slot_(std::make_shared<Slot>()) {
  slot_->responder = std::move(responder);
}

void CommandReply::deliver(Answer answer) const {
  std::lock_guard<std::mutex> guard(slot_->lock);
  if (!slot_->responder) panic("resolver consumed");
  Responder responder = std::move(slot_->responder);
  slot_->responder = nullptr;
  responder(view_, command_, std::move(answer), ok_, err_);
}

void CommandReply::resolve_value(Outcome outcome) const {
  if (!outcome) {
    deliver(Rejected{std::move(outcome).error()});
    return;
  }
  std::string text;
  try {
    text = outcome->dump();
  } catch (const Json::exception& e) {
    deliver(Rejected{Json(e.what())});
    return;
  }
  deliver(ResolvedJson{std::move(text)});
}

void CommandReply::resolve_bytes(Bytes bytes) const { deliver(ResolvedBytes{std::move(bytes)}); }

void CommandReply::reject(Json value) const { deliver(Rejected{std::move(value)}); }

void CommandReply::refuse(std::string_view message) const {
  deliver(Rejected{Json(std::string(message))});
}

void CommandReply::resolve_later(std::function<Outcome()> task) const {
  TaskRuntime::shared().spawn(
      [reply = *this, task = std::move(task)]() mutable { reply.resolve_value(task()); });
}

void CommandReply::resolve_blocking(std::function<Outcome()> task) const {
  TaskRuntime::shared().spawn_blocking(
      [reply = *this, task = std::move(task)]() mutable { reply.resolve_value(task()); });
}

}  // namespace orvel
