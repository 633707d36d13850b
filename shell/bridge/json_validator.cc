#include "shell/bridge/json_validator.h"

#include <simdjson.h>

namespace orvel::bridge {
namespace {

// Texts up to this size reuse a parser kept per thread; larger ones get a parser of their own,
// so that no thread keeps the buffers of its largest text for good.
constexpr std::size_t kKeptParserLimit = 1 << 20;

}  // namespace

bool surely_valid_json(std::string_view text) {
  // The parser reads ahead in blocks, so it works on a padded copy of the text.
  const simdjson::padded_string padded(text);
  if (text.size() <= kKeptParserLimit) {
    thread_local simdjson::dom::parser kept;
    return kept.parse(padded).error() == simdjson::SUCCESS;
  }
  simdjson::dom::parser own;
  return own.parse(padded).error() == simdjson::SUCCESS;
}

}  // namespace orvel::bridge
