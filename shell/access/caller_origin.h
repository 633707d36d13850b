// Where a call comes from, as the bridge classifies it.
#pragma once

#include <string>
#include <utility>

namespace orvel {

struct CallerOrigin {
  enum class Kind { kLocal, kRemote };

  Kind kind = Kind::kLocal;
  // Remote only: the caller's URL text, which remote rule patterns are tested against.
  std::string url;

  static CallerOrigin local() { return {}; }
  static CallerOrigin remote(std::string caller_url) {
    return {Kind::kRemote, std::move(caller_url)};
  }
  bool is_local() const { return kind == Kind::kLocal; }
};

}  // namespace orvel
