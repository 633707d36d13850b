// The path rules of the "path" part as pure functions on text: splitting into components,
// normalising, joining, resolving and the name parts. "/" is the only separator; a "\" at the
// end of a text counts as a trailing separator for normalize and join only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/support/base/expected.h"

namespace orvel::path_rules {

inline constexpr std::string_view kNoParent = "path does not have a parent";
inline constexpr std::string_view kNoExtension = "path does not have an extension";
inline constexpr std::string_view kNoBasename = "path does not have a basename";

struct Component {
  enum class Kind { Root, Current, Parent, Name } kind;
  std::string_view text;
  std::size_t start = 0;  // offset in the path
};

// Splits at one or more "/": a leading "/" is the root; "." components are skipped except a
// leading one of a relative path; a trailing "/" adds nothing.
std::vector<Component> components(std::string_view path);

// Normalises without making absolute (the common step of normalize and join): the root makes
// the result "/", "." is skipped, ".." removes the result's last component, a name is appended
// after a "/" (none when the result is empty or ends in "/" or "\"); a name that is not valid
// UTF-8 is dropped, its separator stays.
std::string normalize_relative(std::string_view path);

// normalize: as above, keeping "." and ".." alone and a trailing separator. An input that ends
// in a separator and normalises to nothing gives "./" ("../" for "../").
std::string normalize(std::string_view path);
// join: each non-empty element gets a trailing "/" unless it has one, then normalise; an empty
// result is ".".
std::string join(const std::vector<std::string>& paths);
// resolve: the elements appended to `cwd` in order (one beginning with "/" replaces what is
// before it), then fully normalised; never above the root.
std::string resolve(std::string_view cwd, const std::vector<std::string>& paths);
// The path without its last component; "/" and "" have none.
Expected<std::string> dirname(std::string_view path);
// The text after the last "." of the file name, unless the name starts with it.
Expected<std::string> extname(std::string_view path);
// The last component when it is a name, without one trailing `ext` when given.
Expected<std::string> basename(std::string_view path, std::string_view ext = {});
bool is_absolute(std::string_view path);
// A path to append below the resource folder: ".." becomes "_up_", a root "_root_", "." is
// dropped, so the result stays inside the folder.
std::string resource_relative(std::string_view path);

}  // namespace orvel::path_rules
