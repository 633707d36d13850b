/*
 * Cuts a path text into root, current, parent and name components, and derives the normalised,
 * joined, resolved and resource forms and the name parts from them. The components are views into
 * the text they were cut from, so that text must outlive them and stay unchanged while they are in
 * use. normalize and join share normalize_relative, which edits one result string as it goes;
 * resolve collects names on a stack instead. A ".." takes away the name before it as text, without
 * looking at links on disk.
 */
#include "shell/commands/path/path_rules.h"

#include <utility>

#include "shell/core/base_folder.h"
#include "shell/support/base/utf8.h"

namespace orvel::path_rules {
namespace {

bool ends_with_separator(std::string_view s) {
  return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

// The path without its last component, trailing "/" and "." trimmed: the parent as the path's
// own text. Only for a last component that is not the root.
std::string_view before_last(std::string_view path, const Component& last) {
  // Each pass takes one character, so mixed endings unwind in turn: for "a/./b" the text "a/./"
  // becomes "a/.", "a/" and then "a". The size check keeps a lone "/", so the parent of "/a" is
  // "/".
  std::string_view s = path.substr(0, last.start);
  for (;;) {
    if (s.size() > 1 && s.back() == '/') {
      s.remove_suffix(1);
    } else if (s.size() >= 2 && s.substr(s.size() - 2) == "/.") {
      s.remove_suffix(1);
    } else {
      return s;
    }
  }
}

// Removes the last component of a normalised result ("/" stays "/", a single name becomes "").
void pop(std::string& result) {
  auto comps = components(result);
  if (comps.empty() || comps.back().kind == Component::Kind::Root) return;
  // before_last returns a view into result itself, so the copy has to be complete before the
  // assignment replaces the text.
  result = std::string(before_last(result, comps.back()));
}

}  // namespace

std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back({Component::Kind::Root, path.substr(0, 1), 0});
    i = 1;
  }
  const bool relative = out.empty();
  // For an empty path or after a trailing "/", i equals the size: find gives npos, the part is
  // empty and nothing is added.
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part.empty()) {
      // repeated or trailing "/"
    } else if (part == ".") {
      // Only offset 0 counts as leading, so "./a" keeps its "." while "a/./b" gives just "a" and
      // "b", at offsets 0 and 4.
      if (relative && i == 0) out.push_back({Component::Kind::Current, part, i});
    } else if (part == "..") {
      out.push_back({Component::Kind::Parent, part, i});
    } else {
      out.push_back({Component::Kind::Name, part, i});
    }
    i = end + 1;
  }
  return out;
}

std::string normalize_relative(std::string_view path) {
  std::string result;
  for (const auto& c : components(path)) {
    switch (c.kind) {
      case Component::Kind::Root:
        result.assign(1, '/');
        break;
      case Component::Kind::Current:
        break;
      case Component::Kind::Parent:
        // With no name left to remove, pop leaves the text alone: "../a" becomes "a" and "/.."
        // stays "/".
        pop(result);
        break;
      case Component::Kind::Name:
        if (!result.empty() && !ends_with_separator(result)) result += '/';
        if (is_utf8(c.text)) result += c.text;
        break;
    }
  }
  return result;
}

std::string normalize(std::string_view path) {
  std::string result = normalize_relative(path);
  if (result.empty()) {
    if (path == "." || path == "..") return std::string(path);
    if (ends_with_separator(path)) {
      // Every trailing separator goes before the test, so "..//" also gives "../", while "a/../"
      // leaves "a/.." and gives "./".
      std::string_view trimmed = path;
      while (!trimmed.empty() && ends_with_separator(trimmed)) trimmed.remove_suffix(1);
      return trimmed == ".." ? "../" : "./";
    }
    return result;
  }
  // The components carry no trace of a trailing separator, so it is put back here, once: "a/b//"
  // gives "a/b/". The root already ends in its own.
  if (ends_with_separator(path) && result != "/") result += '/';
  return result;
}

std::string join(const std::vector<std::string>& paths) {
  std::string joined;
  for (const auto& p : paths) {
    // An element beginning with "/" does not start the path over as it does in resolve: "a" and
    // "/b" make "a//b/", which normalises to "a/b".
    joined += p;
    if (!p.empty() && !ends_with_separator(p)) joined += '/';
  }
  std::string result = normalize_relative(joined);
  return result.empty() ? "." : result;
}

std::string resolve(std::string_view cwd, const std::vector<std::string>& paths) {
  std::string whole(cwd);
  for (const auto& p : paths) whole = push_path(std::move(whole), p);
  // These are views into whole, which must not change until result is built. For "/a/b/../../../c"
  // the first two ".." pop b and a, the third finds nothing to pop, and the result is "/c".
  std::vector<std::string_view> names;
  bool root = false;
  for (const auto& c : components(whole)) {
    switch (c.kind) {
      case Component::Kind::Root:
        root = true;
        break;
      case Component::Kind::Current:
        break;
      case Component::Kind::Parent:
        if (!names.empty()) names.pop_back();
        break;
      case Component::Kind::Name:
        names.push_back(c.text);
        break;
    }
  }
  std::string result = root ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += '/';
    result += names[i];
  }
  return utf8_lossy(std::move(result));
}

Expected<std::string> dirname(std::string_view path) {
  auto comps = components(path);
  if (comps.empty() || comps.back().kind == Component::Kind::Root)
    return unexpected(std::string(kNoParent));
  // A single name has nothing before it, so "a" gives an empty text and not the error.
  return utf8_lossy(std::string(before_last(path, comps.back())));
}

namespace {
std::optional<std::string_view> file_name(std::string_view path) {
  auto comps = components(path);
  if (comps.empty() || comps.back().kind != Component::Kind::Name) return std::nullopt;
  return comps.back().text;
}
}  // namespace

Expected<std::string> extname(std::string_view path) {
  auto name = file_name(path);
  if (!name) return unexpected(std::string(kNoExtension));
  auto dot = name->rfind('.');
  // The last dot decides, so "a.tar.gz" gives "gz"; a name such as ".profile", whose only dot
  // comes first, has no extension.
  if (dot == std::string_view::npos || dot == 0) return unexpected(std::string(kNoExtension));
  std::string_view ext = name->substr(dot + 1);
  if (!is_utf8(ext)) return unexpected(std::string(kNoExtension));
  return std::string(ext);
}

Expected<std::string> basename(std::string_view path, std::string_view ext) {
  auto name = file_name(path);
  if (!name) return unexpected(std::string(kNoBasename));
  // Converted before the comparison, so ext is matched against the text the caller will get.
  std::string text = utf8_lossy(std::string(*name));
  // The size check keeps the start offset from wrapping below zero. The match is plain text, dot
  // included: "a.txt" without ".txt" is "a", but without "txt" it is "a.".
  if (!ext.empty() && text.size() >= ext.size() &&
      std::string_view(text).substr(text.size() - ext.size()) == ext)
    text.resize(text.size() - ext.size());
  return text;
}

bool is_absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

std::string resource_relative(std::string_view path) {
  std::string out;
  for (const auto& c : components(path)) {
    std::string_view piece;
    switch (c.kind) {
      case Component::Kind::Root:
        piece = "_root_";
        break;
      case Component::Kind::Current:
        // Goes straight to the next component, past the separator step, so "./../a" gives "_up_/a"
        // with no empty piece.
        continue;
      case Component::Kind::Parent:
        piece = "_up_";
        break;
      case Component::Kind::Name:
        piece = c.text;
        break;
    }
    if (!out.empty()) out += '/';
    out += piece;
  }
  return out;
}

}  // namespace orvel::path_rules
