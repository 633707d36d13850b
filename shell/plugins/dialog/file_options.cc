/*
 * Turns the options object of a file dialog into the chooser description, stopping at the first
 * member that does not fit and returning its error. Members common to both dialogs are read first,
 * then the flags of an open dialog, then the filters, each of which goes through a stricter reader
 * of its own.
 */
#include "shell/plugins/dialog/file_options.h"

#include "shell/core/option_members.h"

namespace orvel::dialog {

namespace {

// Unlike the options around it, a filter has no optional members: a missing name or extensions is
// an error, though an empty extensions list is accepted if the conversion accepts it.
Expected<platform::FileFilter> read_filter(const Json& v) {
  if (!v.is_object()) return unexpected(json_type_error(v, "struct DialogFilter"));
  platform::FileFilter filter;
  auto it = v.find("name");
  if (it == v.end()) return unexpected(std::string("missing field `name`"));
  auto name = ArgTraits<std::string>::from(*it);
  if (!name) return unexpected(std::move(name).error());
  filter.name = std::move(*name);
  it = v.find("extensions");
  if (it == v.end()) return unexpected(std::string("missing field `extensions`"));
  auto extensions = ArgTraits<std::vector<std::string>>::from(*it);
  if (!extensions) return unexpected(std::move(extensions).error());
  filter.extensions = std::move(*extensions);
  return filter;
}

}  // namespace

Expected<FileDialogOptions> read_file_dialog_options(const Json& options, bool save) {
  if (!options.is_object()) {
    return unexpected(
        json_type_error(options, save ? "struct SaveDialogOptions" : "struct OpenDialogOptions"));
  }
  FileDialogOptions out;
  out.chooser.save = save;
  // Each name is paired with the field it fills, so out must stay in place while the loop writes
  // through these pointers.
  const std::pair<const char*, bool*> flags[] = {
      {"multiple", &out.chooser.multiple},
      {"directory", &out.chooser.directory},
      {"recursive", &out.recursive},
  };
  if (auto st = read_member(options, "title", out.chooser.title); !st)
    return unexpected(st.error());
  if (auto st = read_member(options, "defaultPath", out.chooser.default_path); !st) {
    return unexpected(st.error());
  }
  if (auto st = read_member(options, "canCreateDirectories", out.chooser.can_create_directories);
      !st) {
    return unexpected(st.error());
  }
  for (const auto& [name, target] : flags) {
    if (save) break;  // an open dialog's members only
    if (auto st = read_member(options, name, *target); !st) return unexpected(st.error());
  }
  // Absent or null filters leave the chooser's list as it was constructed.
  if (auto it = options.find("filters"); it != options.end() && !it->is_null()) {
    if (!it->is_array()) return unexpected(json_type_error(*it, "a sequence"));
    for (const auto& f : *it) {
      auto filter = read_filter(f);
      // One bad entry fails the whole call; filters already collected are dropped with out.
      if (!filter) return unexpected(std::move(filter).error());
      out.chooser.filters.push_back(std::move(*filter));
    }
  }
  return out;
}

}  // namespace orvel::dialog
