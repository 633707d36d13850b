// Path scopes of the file-system plugin: which paths a command may touch.
//
// A PathScope holds an allowed and a forbidden set of glob patterns, each under its own lock, so
// patterns may be added from one thread while another matches. Patterns match with ASCII letters
// compared without case, wildcards that never cross "/", and (per scope) the leading-dot rule.
//
// Two scopes decide every call: the application's plugin scope (app_path_scope(), empty at start,
// growing as the user picks files and folders in dialogs) and the call scope built from the
// entries the access check attached to the call.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"
#include "shell/support/glob/glob.h"

namespace orvel::fs {

class PathScope {
 public:
  explicit PathScope(bool require_literal_leading_dot)
      : leading_dot_(require_literal_leading_dot) {}
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

  // Compiles and adds one pattern as it is; "invalid glob pattern: ..." when it does not compile.
  Status<> allow_pattern(std::string_view pattern);
  Status<> forbid_pattern(std::string_view pattern);

  // Adds a scope entry's text (its variable already replaced): the text rebuilt from its
  // components with ".." dropped after the first component, and a second form with the longest
  // existing leading part made canonical.
  Status<> allow_entry(std::string_view text);
  Status<> forbid_entry(std::string_view text);

  bool require_literal_leading_dot() const { return leading_dot_; }

  // The checks take a path already in its matched form (see matched_form).
  // A forbidden pattern matches, with the given leading-dot rule.
  bool forbids(std::string_view matched, bool require_literal_leading_dot) const;
  // No forbidden pattern matches and an allowed one does, both with this scope's own rule.
  bool allows(std::string_view matched) const;

  std::size_t allowed_count() const;
  std::size_t forbidden_count() const;

 private:
  struct Set {
    mutable std::mutex lock;
    std::vector<Glob> globs;
  };
  static Status<> add(Set& set, std::string_view pattern);
  static Status<> add_entry(Set& set, std::string_view text);
  static bool any_matches(const Set& set, std::string_view text, bool leading_dot);

  bool leading_dot_;
  Set allowed_;
  Set forbidden_;
};

// The form in which a path is matched against scopes: a symbolic link stands for its target (one
// level, a relative target taken from the link's folder); then the longest existing leading
// part is made canonical and the rest appended with ".." resolved, so a path names the place
// the system would reach, also when it does not exist yet (a file to create, a dangling link's
// target, a name below a linked folder). A relative path of which nothing exists is matched as
// given, rebuilt from its components ("//" and "." vanish). Nothing when the link cannot be read
// or the existing part cannot be made canonical: such a path is neither allowed nor forbidden.
// Touches the disk (lstat, readlink, stat, realpath), but never waits on a file's other end.
std::optional<std::string> matched_form(const std::string& path);

// The path split at "/" and joined again: a leading "/" kept, empty and "." components dropped.
std::string rebuild_path(std::string_view path);

// The text of the longest existing leading part made canonical, with the rest appended and its
// ".." resolved; nothing when no leading part exists or it cannot be made canonical.
std::optional<std::string> canonical_leading_form(std::string_view path);

// What a picked (or dropped) path opens to the page.
enum class PickedPath {
  File,             // the file itself
  FolderEntries,    // the folder and its direct entries ("/*")
  FolderRecursive,  // the folder and everything below it ("/**")
};

// Adds a picked path to a scope: the path with every glob character escaped, its "/*" or "/**"
// form for a folder, and each again in canonical form.
void allow_picked_path(PathScope& scope, const std::string& path, PickedPath kind);

// The application's plugin scope: one per process, empty at start, leading-dot rule on. It only
// grows; any thread.
PathScope& app_path_scope();

// Adds a path the user picked in a dialog to the application's plugin scope. Any thread.
inline void allow_picked_path(const std::string& path, PickedPath kind) {
  allow_picked_path(app_path_scope(), path, kind);
}

}  // namespace orvel::fs
