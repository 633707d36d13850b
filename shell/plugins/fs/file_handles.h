// The objects the file-system commands keep in a web view's handle table: open files (from
// `create`) and line readers (from `read_text_file_lines`). Each carries its own lock, held for
// one read, write or length change. Any thread.
#pragma once

#include <mutex>

#include "shell/plugins/fs/line_reader.h"
#include "shell/support/base/unique_fd.h"

namespace orvel::fs {

struct OpenFile {
  explicit OpenFile(UniqueFd f) : fd(std::move(f)) {}
  std::mutex lock;
  UniqueFd fd;
};

}  // namespace orvel::fs
