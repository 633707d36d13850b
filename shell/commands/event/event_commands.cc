/*
 * Reads and checks event arguments on a task thread, then moves the work that needs the shell to
 * the main thread with continue_in, whose continuation settles the call. A bad argument is
 * answered before any such hop, so nothing is registered or emitted for it. emit and emit_to
 * differ only in their target and share emit_to_target; unlisten finishes without a hop.
 */
#include "shell/commands/event/event_commands.h"

#include "shell/core/shell.h"
#include "shell/events/emit.h"
#include "shell/events/event_args.h"
#include "shell/scripts/embedded_js.h"

namespace orvel {
namespace {

CommandResult null_or_error(Status<> status) {
  if (!status) return fail(std::move(status).error());
  return Json(nullptr);
}

CommandResult listen(CommandContext& c) {
  const auto args = c.args();
  auto event = args.required<EventName>("event");
  if (!event) return fail(event.error());
  auto target = args.required<EventTarget>("target");
  if (!target) return fail(target.error());
  auto handler = args.required<CallbackId>("handler");
  if (!handler) return fail(handler.error());
  // Drawn before the hop and captured, so the id that gets registered is the one the page
  // receives.
  const std::uint32_t id = next_listener_id();
  return continue_in(
      RunMode::Main, c,
      [view = c.call.view.id, event = std::move(event->text), target = std::move(*target),
       handler = *handler, id](CommandContext& ctx) -> CommandResult {
        auto st = register_listener(*ctx.shell, view, event, id, target, handler);
        if (!st) return fail(std::move(st).error());
        return Json(id);
      });
}

CommandResult unlisten(CommandContext& c) {
  const auto args = c.args();
  auto event = args.required<EventName>("event");
  if (!event) return fail(event.error());
  auto id = args.required<std::uint32_t>("eventId");
  if (!id) return fail(id.error());
  // Runs on the task thread. No outcome is looked at, so an unknown id is answered with null too.
  c.shell->listeners().remove(event->text, *id);
  return Json(nullptr);
}

// Task thread: the payload (absent: null) and the emission on the main thread.
CommandResult emit_to_target(CommandContext& c, EventTarget target, std::string event) {
  auto payload = c.args().optional<Json>("payload");
  if (!payload) return fail(payload.error());
  return continue_in(RunMode::Main, c,
                     [target = std::move(target), event = std::move(event),
                      payload = payload->value_or(Json(nullptr))](CommandContext& ctx) {
                       return null_or_error(emit_event(*ctx.shell, target, event, payload));
                     });
}

CommandResult emit(CommandContext& c) {
  auto event = c.args().required<EventName>("event");
  if (!event) return fail(event.error());
  return emit_to_target(c, EventTarget::any(), std::move(event->text));
}

CommandResult emit_to(CommandContext& c) {
  const auto args = c.args();
  // Read before the event, so a call lacking both reports the target; listen reports the event
  // first.
  auto target = args.required<EventTarget>("target");
  if (!target) return fail(target.error());
  auto event = args.required<EventName>("event");
  if (!event) return fail(event.error());
  return emit_to_target(c, std::move(*target), std::move(event->text));
}

}  // namespace

PluginPtr create_event_part() {
  return make_plugin("event",
                     {
                         {"listen", RunMode::Task, listen},
                         {"unlisten", RunMode::Task, unlisten},
                         {"emit", RunMode::Task, emit},
                         {"emit_to", RunMode::Task, emit_to},
                     },
                     scripts::js::event_unlisten);
}

}  // namespace orvel
