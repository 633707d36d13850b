#include "shell/bridge/json_fast_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvel::bridge {
namespace {

// Texts up to this size reuse a parser kept per thread; larger ones get a parser of their own,
// so that no thread keeps the buffers of its largest text for good.
constexpr std::size_t kKeptParserLimit = 1 << 20;

// simdjson reads "-0" as the integer 0 without its sign, where the reader keeps it a signed
// integer: any "-0" that ends a number sends the text to the reader. A "-0" inside a string
// does so too, which costs only time.
bool has_negative_integer_zero(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos;
       at = text.find("-0", at + 2)) {
    if (at + 2 == text.size()) return true;
    const char next = text[at + 2];
    if (next != '.' && next != 'e' && next != 'E' && (next < '0' || next > '9')) return true;
  }
  return false;
}

// Whether one of the names appears more than once among the object's keys.
bool repeats_a_member(simdjson::dom::object object, UniqueMembers names) {
  for (const std::string_view name : names) {
    int seen = 0;
    for (const auto field : object)
      if (field.key == name && ++seen > 1) return true;
  }
  return false;
}

class Builder {
 public:
  explicit Builder(const JsonReadOptions& options) : options_(options) {}

  // Builds `out` from the element, which sits inside `depth` containers and whose members must
  // not repeat any of `unique` (when it is an object). False: leave the text to the reader.
  bool build(simdjson::dom::element element, std::size_t depth, const UniqueMembers* unique,
             Json& out) {
    switch (element.type()) {
      case simdjson::dom::element_type::ARRAY:
        return build_array(element.get_array().value_unsafe(), depth, out);
      case simdjson::dom::element_type::OBJECT:
        return build_object(element.get_object().value_unsafe(), depth, unique, out);
      case simdjson::dom::element_type::STRING:
        out = Json(std::string(element.get_string().value_unsafe()));
        return true;
      case simdjson::dom::element_type::INT64: {
        const std::int64_t n = element.get_int64().value_unsafe();
        // The reader keeps every integer without a sign as unsigned.
        out = n < 0 ? Json(static_cast<Json::number_integer_t>(n))
                    : Json(static_cast<Json::number_unsigned_t>(n));
        return true;
      }
      case simdjson::dom::element_type::UINT64:
        out = Json(static_cast<Json::number_unsigned_t>(element.get_uint64().value_unsafe()));
        return true;
      case simdjson::dom::element_type::DOUBLE:
        out = Json(static_cast<Json::number_float_t>(element.get_double().value_unsafe()));
        return true;
      case simdjson::dom::element_type::BOOL:
        out = Json(element.get_bool().value_unsafe());
        return true;
      case simdjson::dom::element_type::NULL_VALUE:
        out = Json(nullptr);
        return true;
    }
    return false;
  }

 private:
  bool build_array(simdjson::dom::array array, std::size_t depth, Json& out) {
    if (depth >= kMaxJsonDepth) return false;
    out = Json::array();
    auto& elements = out.get_ref<Json::array_t&>();
    // A count this large is only a lower bound in the document; then it is not used.
    const std::size_t count = array.size();
    if (count < 0xFFFFFF) elements.reserve(count);
    std::size_t index = 0;
    for (const auto child : array) {
      const UniqueMembers* unique =
          depth == 0 && index == options_.nested_index ? &options_.nested_unique : nullptr;
      elements.emplace_back();
      if (!build(child, depth + 1, unique, elements.back())) return false;
      ++index;
    }
    return true;
  }

  bool build_object(simdjson::dom::object object, std::size_t depth, const UniqueMembers* unique,
                    Json& out) {
    if (depth >= kMaxJsonDepth) return false;
    if (unique != nullptr && !unique->empty() && repeats_a_member(object, *unique)) return false;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    for (const auto field : object) {
      const UniqueMembers* nested =
          depth == 0 && !options_.nested_key.empty() && field.key == options_.nested_key
              ? &options_.nested_unique
              : nullptr;
      Json value;
      if (!build(field.value, depth + 1, nested, value)) return false;
      // A repeated member keeps its last value, as with the reader.
      auto [slot, inserted] = members.try_emplace(std::string(field.key), std::move(value));
      if (!inserted) slot->second = std::move(value);
    }
    return true;
  }

  const JsonReadOptions& options_;
};

std::optional<Json> build_value(simdjson::dom::parser& parser, const simdjson::padded_string& text,
                                const JsonReadOptions& options) {
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return std::nullopt;
  Json value;
  Builder builder(options);
  if (!builder.build(root, 0, &options.top_unique, value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Json> fast_read_json(std::string_view text, const JsonReadOptions& options) {
  if (text.empty() || std::memchr(text.data(), '\0', text.size()) != nullptr ||
      has_negative_integer_zero(text))
    return std::nullopt;
  // The parser reads ahead in blocks, so it works on a padded copy of the text.
  const simdjson::padded_string padded(text);
  if (text.size() <= kKeptParserLimit) {
    thread_local simdjson::dom::parser kept;
    return build_value(kept, padded, options);
  }
  simdjson::dom::parser own;
  return build_value(own, padded, options);
}

}  // namespace orvel::bridge
