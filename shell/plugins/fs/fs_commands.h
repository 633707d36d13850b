// The file-system plugin's commands, in three lists; each list entry names its command, how it
// runs and its function. The commands share the plugin's state.
#pragma once

#include <memory>

#include "shell/core/command_list.h"
#include "shell/plugins/fs/resolve.h"

namespace orvel::fs {

using StatePtr = std::shared_ptr<const FsState>;

// read_file, read_text_file, read_text_file_lines, read_text_file_lines_next, read_dir, exists
CommandList read_commands(StatePtr state);
// create, write, ftruncate, truncate, write_file, write_text_file
CommandList write_commands(StatePtr state);
// mkdir, remove, rename, copy_file
CommandList tree_commands(StatePtr state);

}  // namespace orvel::fs
