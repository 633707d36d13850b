// Copying one regular file as the system's file copy does: a copy-on-write clone where the file
// system supports it, else the contents; then the permissions and the extended attributes.
#pragma once

#include <string>

#include "shell/support/base/expected.h"

namespace orvel::fs {

inline constexpr std::string_view kNotRegularFileText =
    "the source path is neither a regular file nor a symlink to a regular file";

// Opens both without following a link in the last component (the callers pass the checked,
// canonical forms). An existing destination is replaced in place, all or nothing
// (shell/plugins/fs/replace_file.h): its permissions are set first, and when the copy fails its
// bytes and mode stay as they were, or a destination this call created is removed. A
// destination that is the source itself is left as it is. The error is the {error} part of the
// command's text.
Status<> copy_regular_file(const std::string& from, const std::string& to);

// Removes a folder and everything below it without following links; 0 or the first errno.
int remove_tree(const std::string& path);

// Creates the folder and its missing parents with `mode`; an existing folder is fine.
int make_dirs(const std::string& path, unsigned mode);

}  // namespace orvel::fs
