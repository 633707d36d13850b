// The program's access data: the sixteen rulebooks, the resolved command table and the access
// authority built from both. Built once, on the context thread, from constants.
#pragma once

#include <string_view>

#include "shell/access/authority.h"
#include "shell/access/command_table.h"
#include "shell/access/rulebook.h"
#include "shell/support/glob/glob.h"

namespace orvel {

// The rulebooks of the six plugins, of the nine shell parts and of "core", by key.
Rulebooks build_rulebooks();

// 121 granted keys for the window "main", the HTTP command scopes and the global scopes of "fs"
// and "opener". Throws std::runtime_error if a label glob does not compile.
CommandTable build_command_table();

// AccessAuthority::from_tables(build_rulebooks(), build_command_table()).
AccessAuthority build_access_authority();

// Compiles a window or web-view label glob. A pattern that does not compile is fatal for the
// context build: throws std::runtime_error with the failed-unwrap text and the glob's error.
Glob compile_label_glob(std::string_view pattern);

}  // namespace orvel
