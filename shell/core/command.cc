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
CommandResult run_guarded(const CommandFn& fn, CommandContext& context) {
  try {
    return fn(context);
  } catch (const std::exception& e) {
    panic(e.what());
  } catch (...) {
    panic("command `" + context.call.command + "` threw a non-standard exception");
  }
}

// Runs fn with the context and settles the reply with its result.
void run_and_settle(const CommandFn& fn, CommandContext& context) {
  settle(context.reply, run_guarded(fn, context));
}

// On the task runtime's workers (Task) or its extra threads (Blocking).
void spawn(RunMode mode, std::function<void()> run) {
  if (mode == RunMode::Blocking)
    TaskRuntime::shared().spawn_blocking(std::move(run));
  else
    TaskRuntime::shared().spawn(std::move(run));
}

// A call's work posted to the main thread. Destroyed unrun (the shell has shut down and dropped
// the post), it rejects the call, whose reply it shares.
class MainWork {
 public:
  MainWork(std::shared_ptr<CommandContext> context, CommandFn fn)
      : context_(std::move(context)), fn_(std::move(fn)) {}
  MainWork(const MainWork&) = delete;
  MainWork& operator=(const MainWork&) = delete;
  ~MainWork() {
    if (!ran_) context_->reply.refuse(kMainGoneText);
  }
  // Main thread.
  void run() {
    ran_ = true;
    run_and_settle(fn_, *context_);
  }

 private:
  std::shared_ptr<CommandContext> context_;
  CommandFn fn_;
  bool ran_ = false;
};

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
  context->self = context;
  if (entry.mode == RunMode::Main) {
    run_and_settle(entry.run, *context);
    free_body(std::move(context));
    return;
  }
  spawn(entry.mode,
        [&entry, context = std::move(context)] { run_and_settle(entry.run, *context); });
}

CommandResult continue_in(RunMode mode, CommandContext& c, CommandFn work) {
  std::shared_ptr<CommandContext> context = c.self.lock();
  if (!context) panic("a command went on elsewhere without the context run_command gave it");
  if (mode != RunMode::Main) {
    spawn(mode, [context = std::move(context), work = std::move(work)] {
      run_and_settle(work, *context);
    });
    return Deferred{};
  }
  // Without a shell there is no main loop to post to: the work goes unrun at once.
  auto posted = std::make_shared<MainWork>(std::move(context), std::move(work));
  if (c.shell) c.shell->post_to_main([posted] { posted->run(); });
  return Deferred{};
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
