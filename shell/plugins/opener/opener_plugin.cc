// The opener plugin: `open_url` opens a URL that the opener's rules allow with the system's
// opener, `reveal_item_in_dir` shows a file or folder in the file manager.

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "shell/access/authority.h"
#include "shell/core/shell.h"
#include "shell/plugins/opener/url_rules.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/shell/programs.h"
#include "shell/scripts/embedded_js.h"
#include "shell/support/base/os_error.h"

namespace orvel {
namespace {

using opener::UrlEntry;

// The command's scope, then the opener's global scope, as lists of entries. The decoded scopes
// are kept alive by `keep` while the lists are read.
struct UrlRules {
  std::vector<SharedScope<UrlEntry>> keep;
  std::vector<const UrlEntry*> allow;
  std::vector<const UrlEntry*> deny;
};

Expected<UrlRules> url_rules(const CommandContext& c) {
  UrlRules rules;
  const auto& kind = opener::url_scope_kind();
  auto scopes = c.call.authority->command_scope(c.call.rules, kind);
  if (!scopes) return unexpected(std::move(scopes).error());
  rules.keep = std::move(*scopes);
  auto global = c.call.authority->global_scope("opener", kind);
  if (!global) return unexpected(std::move(global).error());
  rules.keep.push_back(std::move(*global));
  for (const auto& scope : rules.keep) {
    for (const auto& e : scope->allow) rules.allow.push_back(&e);
    for (const auto& e : scope->deny) rules.deny.push_back(&e);
  }
  return rules;
}

// Task thread.
CommandResult open_url(CommandContext& c) {
  auto url = c.args().required<std::string>("url");
  if (!url) return fail(std::move(url).error());
  auto with = c.args().optional<std::string>("with");
  if (!with) return fail(std::move(with).error());
  if (c.call.authority == nullptr) return fail(opener::not_allowed_text(*url, *with));
  auto rules = url_rules(c);
  if (!rules) return fail(std::move(rules).error());
  if (!opener::url_allowed(rules->allow, rules->deny, *url, *with)) {
    return fail(opener::not_allowed_text(*url, *with));
  }
  std::vector<std::string> program;
  if (*with) {
    program = shell_plugin::program_for_app(**with).command;
    if (program.empty()) return fail(os_error_text(ENOENT));
  }
  return shell_plugin::start_program(c.shell->launcher(), shell_plugin::target_argument(*url),
                                     program, "");
}

// Blocking thread (the path is resolved on disk), then the main thread.
CommandResult reveal_item_in_dir(CommandContext& c) {
  auto path = c.args().required<std::string>("path");
  if (!path) return fail(std::move(path).error());
  if (path->find('\0') != std::string::npos) {
    return fail("file name contained an unexpected NUL byte");
  }
  char resolved[PATH_MAX];
  if (::realpath(path->c_str(), resolved) == nullptr) {
    return fail(os_error_text(errno));
  }
  return continue_in(RunMode::Main, c, [item = std::string(resolved)](CommandContext& ctx) {
    ctx.shell->platform().reveal_in_folder(item, [reply = ctx.reply](Status<> shown) {
      if (!shown) return reply.refuse(shown.error());
      reply.resolve_value(Json(nullptr));
    });
    return CommandResult(Deferred{});
  });
}

}  // namespace

PluginPtr create_opener_plugin(bool intercept_link_clicks) {
  // The link-click script joins the page only with link interception on.
  return make_plugin("opener",
                     {
                         {"open_url", RunMode::Task, open_url},
                         {"reveal_item_in_dir", RunMode::Blocking, reveal_item_in_dir},
                     },
                     intercept_link_clicks ? scripts::js::opener_link_clicks : std::string_view{});
}

}  // namespace orvel
