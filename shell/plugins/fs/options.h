// The option records of the file-system commands. Every member is optional and unknown members
// are ignored; a record that is no object, or a member of the wrong type, is refused by the
// argument reader.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/core/args.h"
#include "shell/core/base_folder.h"

namespace orvel {
namespace fs {

struct BaseOptions {
  std::optional<BaseFolder> base_dir;
};
struct CopyOptions {
  std::optional<BaseFolder> from_path_base_dir;
  std::optional<BaseFolder> to_path_base_dir;
};
struct RenameOptions {
  std::optional<BaseFolder> old_path_base_dir;
  std::optional<BaseFolder> new_path_base_dir;
};
struct MkdirOptions {
  std::optional<BaseFolder> base_dir;
  std::optional<std::uint32_t> mode;
  std::optional<bool> recursive;
};
struct RemoveOptions {
  std::optional<BaseFolder> base_dir;
  std::optional<bool> recursive;
};
struct WriteOptions {
  std::optional<BaseFolder> base_dir;
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<std::uint32_t> mode;
};

}  // namespace fs

template <>
struct ArgTraits<fs::BaseOptions> {
  static Expected<fs::BaseOptions> from(const Json& v);
};
template <>
struct ArgTraits<fs::CopyOptions> {
  static Expected<fs::CopyOptions> from(const Json& v);
};
template <>
struct ArgTraits<fs::RenameOptions> {
  static Expected<fs::RenameOptions> from(const Json& v);
};
template <>
struct ArgTraits<fs::MkdirOptions> {
  static Expected<fs::MkdirOptions> from(const Json& v);
};
template <>
struct ArgTraits<fs::RemoveOptions> {
  static Expected<fs::RemoveOptions> from(const Json& v);
};
template <>
struct ArgTraits<fs::WriteOptions> {
  static Expected<fs::WriteOptions> from(const Json& v);
};

}  // namespace orvel
