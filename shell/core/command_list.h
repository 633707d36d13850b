// The declared form of a command: its name, where it runs and the function that runs it. A
// plugin (and the program's own handler) holds one list of these; the bridge looks a call's
// command name up in that list and runs the entry as it declares.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/core/args.h"
#include "shell/core/command.h"

namespace orvel {

class Shell;

// Where a command runs.
enum class RunMode {
  Main,      // at once, on the main thread, while the bridge routes the call
  Task,      // on the shared task runtime's workers
  Blocking,  // on the task runtime's extra threads: for work that waits (disk, network)
};

// Whether the access check applies to a command's key.
enum class AccessCheck {
  Required,  // the call needs a grant of the access table
  Exempt,    // let through without one: for the shell's own plumbing that every page must reach
};

// What a running command has of its call. The context owns the call (and through it what the
// matched rules point into) and shares the shell, so it stays valid for as long as a task of the
// command runs, even past the end of the event loop.
struct CommandContext {
  CommandCall call;
  // The call's one answer. A command that answers later keeps a copy and returns Deferred.
  CommandReply reply;
  std::shared_ptr<Shell> shell;
  // The context's shared owner, set by run_command: work that continues elsewhere (continue_in)
  // shares the context instead of copying it.
  std::weak_ptr<CommandContext> self;

  // The argument reader, with the command name as the page's error texts give it.
  ArgReader args() const { return ArgReader(call, call.command, this); }
};

// The command keeps the reply and answers it itself, later.
struct Deferred {};

// A command's answer: a JSON value, raw bytes, or Deferred; or an error value (usually a JSON
// string) that rejects the call.
using CommandValue = std::variant<Json, Bytes, Deferred>;
using CommandResult = Expected<CommandValue, Json>;
using CommandFn = std::function<CommandResult(CommandContext&)>;

struct CommandEntry {
  std::string_view name;
  RunMode mode = RunMode::Main;
  CommandFn run;
  AccessCheck access = AccessCheck::Required;
};
using CommandList = std::vector<CommandEntry>;

// Rejects with a text for the page.
inline Unexpected<Json> fail(std::string text) { return {Json(std::move(text))}; }

// The entry of that name, or nullptr.
const CommandEntry* find_command(const CommandList& list, std::string_view name);

// Runs the entry for the call as it declares: at once (main thread) or as a task. The result
// settles the context's reply unless it is Deferred; a command that throws is fatal. A task
// refers to the entry while it runs: the entry must outlive it (a plugin's list lives as long as
// the shell, which the context shares).
void run_command(const CommandEntry& entry, std::shared_ptr<CommandContext> context);

// The rejection of a call whose work for the main thread was dropped unrun: the shell had shut
// down.
inline constexpr std::string_view kMainGoneText =
    "runtime error: failed to send message to the webview";

// The one way a command goes on somewhere else: runs `work` with the call's context (shared, not
// copied) where `mode` says, and settles the call's reply with its result as run_command does
// (Deferred: `work` answers through the reply itself). RunMode::Main posts `work` to the main
// thread, to run later even when called there; once the shell has shut down the work is dropped
// unrun and the call rejected with kMainGoneText, so the call is answered exactly once either
// way. Work on the main thread may continue on a task the same way. Any thread, from a command
// that run_command runs; returns Deferred, for the command to return.
CommandResult continue_in(RunMode mode, CommandContext& c, CommandFn work);

}  // namespace orvel
