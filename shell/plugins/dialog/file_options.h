// The `options` argument of dialog `open` and `save`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/core/args.h"
#include "shell/platform/platform.h"

namespace orvel::dialog {

struct FileDialogOptions {
  platform::FileDialogDesc chooser;  // everything the dialog shows
  bool recursive = false;            // open: a chosen folder opens everything below it
};

// Reads the members of `options` (each optional; null counts as absent) into a dialog chooser for
// an open (save = false) or save dialog. Members of a save dialog's options that only an open
// dialog has are ignored. The error is the detail of the argument error.
Expected<FileDialogOptions> read_file_dialog_options(const Json& options, bool save);

}  // namespace orvel::dialog
