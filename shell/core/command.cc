#include "shell/core/command.h"

#include <exception>
#include <memory>

#include "shell/core/args.h"
#include "shell/core/command_list.h"
#include "shell/core/fatal.h"
#include "shell/core/shell.h"
#include "shell/support/tasks/task_runtime.h"

namespace orvel {
namespace {

void settle(const CommandReply& reply, CommandResult result) {
  if (!result) {
    reply.reject(std::move(result).error());
    return;
  }
  CommandValue& value = *result;
  if (auto* json = std::get_if<Json>(&value))
    reply.resolve_value(std::move(*json));
  else if (auto* bytes = std::get_if<Bytes>(&value))
    reply.resolve_bytes(std::move(*bytes));
  // Deferred: the command answers through the reply it kept.
}

// A command that throws has broken an invariant: that is a panic, as in any task.
CommandResult run_guarded(const CommandEntry& entry, CommandContext& context) {
  try {
    return entry.run(context);
  } catch (const std::exception& e) {
    panic(e.what());
  } catch (...) {
    panic("command `" + std::string(entry.name) + "` threw a non-standard exception");
  }
}

// A body that came as this much text or more is freed on a worker once a main-thread command
// is done with it: freeing a JSON value of a million nodes takes the main thread a tenth of a
// second or more, which every call after it would wait for.
constexpr std::size_t kFreeOffMainFrom = 1 << 20;

// Main thread, after the command has settled.
void free_body(std::shared_ptr<CommandContext> context) {
  if (context.use_count() != 1 || context->call.body_size < kFreeOffMainFrom) return;
  auto body = std::make_shared<CommandBody>(std::move(context->call.body));
  context.reset();
  TaskRuntime::shared().spawn([body = std::move(body)]() mutable { body.reset(); });
}

}  // namespace

const CommandEntry* find_command(const CommandList& list, std::string_view name) {
  for (const auto& entry : list)
    if (entry.name == name) return &entry;
  return nullptr;
}

void run_command(const CommandEntry& entry, std::shared_ptr<CommandContext> context) {
  // The calling document, as it stands while the call is routed on the main thread: what the
  // command shows or sends later goes with that document.
  CallerView& caller = context->call.view;
  if (caller.document == 0 && context->shell && context->shell->on_main_thread())
    caller.document = context->shell->document_of(caller.id);
  switch (entry.mode) {
    case RunMode::Main:
      settle(context->reply, run_guarded(entry, *context));
      free_body(std::move(context));
      return;
    case RunMode::Task:
      TaskRuntime::shared().spawn([&entry, context = std::move(context)] {
        settle(context->reply, run_guarded(entry, *context));
      });
      return;
    case RunMode::Blocking:
      TaskRuntime::shared().spawn_blocking([&entry, context = std::move(context)] {
        settle(context->reply, run_guarded(entry, *context));
      });
      return;
  }
}

CommandReply::CommandReply(CallerView view, std::string command, CallbackId ok, CallbackId err,
                           Responder responder)
    : slot_(std::make_shared<Slot>()) {
  slot_->responder = std::move(responder);
  slot_->view = std::move(view);
  slot_->command = std::move(command);
  slot_->ok = ok;
  slot_->err = err;
}

// The last copy of an unanswered reply is gone: the call is rejected rather than left pending.
CommandReply::Slot::~Slot() {
  if (!responder) return;
  Responder r = std::move(responder);
  r(view, command, Rejected{Json(std::string(kDroppedReplyText))}, ok, err);
}

void CommandReply::deliver(Answer answer) const {
  Responder responder;
  {
    std::lock_guard<std::mutex> guard(slot_->lock);
    if (!slot_->responder) panic("resolver consumed");
    responder = std::move(slot_->responder);
    slot_->responder = nullptr;
  }
  responder(slot_->view, slot_->command, std::move(answer), slot_->ok, slot_->err);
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
  deliver(ResolvedJson{std::move(text), true});
}

void CommandReply::resolve_bytes(Bytes bytes) const { deliver(ResolvedBytes{std::move(bytes)}); }

void CommandReply::reject(Json value) const { deliver(Rejected{std::move(value)}); }

void CommandReply::refuse(std::string_view message) const {
  deliver(Rejected{Json(std::string(message))});
}

}  // namespace orvel
