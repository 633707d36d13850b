// Where a call comes from, as the bridge classifies it.
#pragma once

#include <string>
#include <utility>

namespace orvel {

struct CallerOrigin {
  enum class Kind { Local, Remote };

  Kind kind = Kind::Local;
  // Remote only: the caller's URL text, which remote rule patterns are tested against.
  std::string url;

  static CallerOrigin local() { return {}; }
  static CallerOrigin remote(std::string caller_url) {
    return {Kind::Remote, std::move(caller_url)};
  }
  bool is_local() const { return kind == Kind::Local; }
};

}  // namespace orvel
