#include "shell/plugins/fs/path_scope.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace orvel::fs {
namespace {

struct Components {
  bool absolute = false;
  std::vector<std::string_view> parts;
};

// Splits at runs of "/": a leading "/" makes the path absolute; "." is dropped except as the
// first component of a relative path.
Components split(std::string_view path) {
  Components c;
  c.absolute = !path.empty() && path.front() == '/';
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) {
      std::string_view part = path.substr(i, j - i);
      const bool leading_dot = !c.absolute && c.parts.empty() && i == 0;
      if (part != "." || leading_dot) c.parts.push_back(part);
    }
    i = j;
  }
  return c;
}

std::string join(bool absolute, const std::vector<std::string_view>& parts, std::size_t from,
                 std::size_t to) {
  std::string out = absolute ? "/" : "";
  for (std::size_t k = from; k < to; ++k) {
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(parts[k]);
  }
  return out;
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> r(::realpath(path.c_str(), nullptr), &::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

GlobOptions match_options(bool leading_dot) {
  GlobOptions o;
  o.case_sensitive = false;
  o.require_literal_separator = true;
  o.require_literal_leading_dot = leading_dot;
  return o;
}

// The length of the longest leading part of the path that exists (following links); npos when
// none does (a relative path whose first component is missing; "/" always exists).
std::size_t existing_length(const Components& c) {
  for (std::size_t n = c.parts.size() + 1; n-- > 0;) {
    const std::string prefix = join(c.absolute, c.parts, 0, n);
    if (prefix.empty()) break;
    if (exists(prefix)) return n;
  }
  return std::string::npos;
}

// The first n components made canonical, then the rest with "." dropped and each ".." taking
// away the component before it. The canonical part holds no link and the rest does not exist,
// so this is the place the system reaches through the path (where it reaches one at all).
// Nothing when the existing part cannot be made canonical.
std::optional<std::string> canonical_form(const Components& c, std::size_t n) {
  auto real = real_path(join(c.absolute, c.parts, 0, n));
  if (!real) return std::nullopt;
  Components out = split(*real);
  for (std::size_t k = n; k < c.parts.size(); ++k) {
    if (c.parts[k] == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
    } else if (c.parts[k] != ".") {
      out.parts.push_back(c.parts[k]);
    }
  }
  return join(out.absolute, out.parts, 0, out.parts.size());
}

}  // namespace

std::string rebuild_path(std::string_view path) {
  Components c = split(path);
  return join(c.absolute, c.parts, 0, c.parts.size());
}

std::optional<std::string> canonical_leading_form(std::string_view path) {
  const Components c = split(path);
  const std::size_t n = existing_length(c);
  if (n == std::string::npos) return std::nullopt;
  return canonical_form(c, n);
}

std::optional<std::string> matched_form(const std::string& path) {
  std::string p = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return std::nullopt;
    // A relative target is relative to the link's own folder, as the system follows it.
    const auto slash = path.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) {
      target = path.substr(0, slash + 1) + target;
    }
    p = std::move(target);
  }
  // What exists is matched in canonical form; what does not (a file about to be created, the
  // target of a dangling link) by the canonical form of its existing part with the rest
  // appended, so that neither a linked folder nor ".." in a link's target leads out of a
  // scope unseen.
  const Components c = split(p);
  const std::size_t n = existing_length(c);
  if (n == std::string::npos) return rebuild_path(p);  // relative, and nothing of it exists
  return canonical_form(c, n);
}

Status<> PathScope::add(Set& set, std::string_view pattern) {
  auto glob = Glob::compile(pattern);
  if (!glob) return unexpected("invalid glob pattern: " + glob.error().to_string());
  std::lock_guard lock(set.lock);
  set.globs.push_back(std::move(*glob));
  return Ok{};
}

Status<> PathScope::add_entry(Set& set, std::string_view text) {
  Components c = split(text);
  std::vector<std::string_view> kept;
  kept.reserve(c.parts.size());
  for (std::size_t k = 0; k < c.parts.size(); ++k) {
    if (k > 0 && c.parts[k] == "..") continue;
    kept.push_back(c.parts[k]);
  }
  const std::string pattern = join(c.absolute, kept, 0, kept.size());
  if (auto r = add(set, pattern); !r) return r;
  if (auto second = canonical_leading_form(pattern); second && *second != pattern) {
    return add(set, *second);
  }
  return Ok{};
}

Status<> PathScope::allow_pattern(std::string_view pattern) { return add(allowed_, pattern); }
Status<> PathScope::forbid_pattern(std::string_view pattern) { return add(forbidden_, pattern); }
Status<> PathScope::allow_entry(std::string_view text) { return add_entry(allowed_, text); }
Status<> PathScope::forbid_entry(std::string_view text) { return add_entry(forbidden_, text); }

bool PathScope::any_matches(const Set& set, std::string_view text, bool leading_dot) {
  const GlobOptions options = match_options(leading_dot);
  std::lock_guard lock(set.lock);
  for (const Glob& g : set.globs) {
    if (g.matches(text, options)) return true;
  }
  return false;
}

bool PathScope::forbids(std::string_view matched, bool require_literal_leading_dot) const {
  return any_matches(forbidden_, matched, require_literal_leading_dot);
}

bool PathScope::allows(std::string_view matched) const {
  return !any_matches(forbidden_, matched, leading_dot_) &&
         any_matches(allowed_, matched, leading_dot_);
}

std::size_t PathScope::allowed_count() const {
  std::lock_guard lock(allowed_.lock);
  return allowed_.globs.size();
}

std::size_t PathScope::forbidden_count() const {
  std::lock_guard lock(forbidden_.lock);
  return forbidden_.globs.size();
}

void allow_picked_path(PathScope& scope, const std::string& path, PickedPath kind) {
  auto add_forms = [&](const std::string& base) {
    // Escaped patterns always compile.
    (void)scope.allow_pattern(Glob::escape(base));
    if (kind == PickedPath::File) return;
    std::string below = Glob::escape(base);
    if (below.empty() || below.back() != '/') below += '/';
    below += kind == PickedPath::FolderRecursive ? "**" : "*";
    (void)scope.allow_pattern(below);
  };
  add_forms(path);
  if (auto real = real_path(path); real && *real != path) add_forms(*real);
}

PathScope& app_path_scope() {
  // Never destroyed: file commands still running while the process ends check paths with it.
  static PathScope* const scope = new PathScope(/*require_literal_leading_dot=*/true);
  return *scope;
}

}  // namespace orvel::fs
