#include "shell/bridge/json_fast_reader.h"

#include <simdjson.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvel::bridge {
namespace {

// Texts up to this size reuse a parser kept per thread; larger ones get a parser of their own,
// so that no thread keeps the buffers of its largest text for good.
constexpr std::size_t kKeptParserLimit = 1 << 20;

// Arrays whose elements take this much, and texts of this size, are stored on huge pages where
// the system allows.
constexpr std::size_t kHugeArrayBytes = std::size_t{8} << 20;
constexpr std::size_t kHugeTextBytes = std::size_t{4} << 20;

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

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge pages,
// where it offers them on request. Filling a large array of fresh memory is otherwise mostly
// page faults, one per 4 KiB; the contents and the value are the same either way.
void ask_for_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// An integer as the reader keeps it: without a sign unsigned, a negative one signed.
Json integer_value(std::int64_t n) {
  return n < 0 ? Json(static_cast<Json::number_integer_t>(n))
               : Json(static_cast<Json::number_unsigned_t>(n));
}

// A number as the reader keeps it.
template <typename Number>
Json number_value(Number& number) {
  switch (number.get_number_type()) {
    case simdjson::ondemand::number_type::signed_integer:
      return integer_value(number.get_int64());
    case simdjson::ondemand::number_type::unsigned_integer:
      return Json(static_cast<Json::number_unsigned_t>(number.get_uint64()));
    case simdjson::ondemand::number_type::floating_point_number:
      break;
  }
  return Json(static_cast<Json::number_float_t>(number.get_double()));
}

// Builds the value while simdjson walks the text once (its on-demand reader keeps no tape of
// the whole document, which for a large text is several times the text's size in fresh memory).
// Every value is read in full, so every fault simdjson can find is found.
class Builder {
 public:
  explicit Builder(const JsonReadOptions& options) : options_(options) {}

  // Builds `out` from the value, which sits inside `depth` containers and whose members must
  // not repeat any of `unique` (when it is an object). False: leave the text to the reader.
  template <typename Value>
  bool build(Value& value, std::size_t depth, const UniqueMembers* unique, Json& out) {
    simdjson::ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
      case simdjson::ondemand::json_type::array: {
        simdjson::ondemand::array array;
        return value.get_array().get(array) == simdjson::SUCCESS && build_array(array, depth, out);
      }
      case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        return value.get_object().get(object) == simdjson::SUCCESS &&
               build_object(object, depth, unique, out);
      }
      case simdjson::ondemand::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS) return false;
        out = Json(std::string(text));
        return true;
      }
      case simdjson::ondemand::json_type::number: {
        simdjson::ondemand::number number;
        if (value.get_number().get(number) != simdjson::SUCCESS) return false;
        out = number_value(number);
        return true;
      }
      case simdjson::ondemand::json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag) != simdjson::SUCCESS) return false;
        out = Json(flag);
        return true;
      }
      case simdjson::ondemand::json_type::null: {
        bool null = false;
        if (value.is_null().get(null) != simdjson::SUCCESS || !null) return false;
        out = Json(nullptr);
        return true;
      }
    }
    return false;
  }

 private:
  bool build_array(simdjson::ondemand::array& array, std::size_t depth, Json& out) {
    if (depth >= kMaxJsonDepth) return false;
    out = Json::array();
    auto& elements = out.get_ref<Json::array_t&>();
    // Counted first (a walk over the element marks only), so the elements are never moved.
    std::size_t count = 0;
    if (array.count_elements().get(count) != simdjson::SUCCESS) return false;
    elements.reserve(count);
    if (count * sizeof(Json) >= kHugeArrayBytes)
      ask_for_huge_pages(elements.data(), count * sizeof(Json));
    std::size_t index = 0;
    for (auto child : array) {
      simdjson::ondemand::value value;
      if (child.get(value) != simdjson::SUCCESS) return false;
      const UniqueMembers* unique =
          depth == 0 && index == options_.nested_index ? &options_.nested_unique : nullptr;
      elements.emplace_back();
      if (!build(value, depth + 1, unique, elements.back())) return false;
      ++index;
    }
    return true;
  }

  bool build_object(simdjson::ondemand::object& object, std::size_t depth,
                    const UniqueMembers* unique, Json& out) {
    if (depth >= kMaxJsonDepth) return false;
    if (unique != nullptr && unique->empty()) unique = nullptr;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    for (auto member : object) {
      simdjson::ondemand::field field;
      std::string_view key;
      if (std::move(member).get(field) != simdjson::SUCCESS ||
          field.unescaped_key().get(key) != simdjson::SUCCESS)
        return false;
      std::string name(key);
      // A name that must appear once and appears again: the reader's refusal.
      if (unique != nullptr && members.count(name) != 0 &&
          std::find(unique->begin(), unique->end(), name) != unique->end())
        return false;
      const UniqueMembers* nested =
          depth == 0 && !options_.nested_key.empty() && name == options_.nested_key
              ? &options_.nested_unique
              : nullptr;
      Json value;
      if (!build(field.value(), depth + 1, nested, value)) return false;
      // A repeated member keeps its last value, as with the reader.
      members.insert_or_assign(std::move(name), std::move(value));
    }
    return true;
  }

  const JsonReadOptions& options_;
};

// The value of a text that holds an array or an object; nothing when simdjson finds a fault,
// the value leaves a rule to the reader, or anything follows the value.
std::optional<Json> build_container(simdjson::ondemand::parser& parser,
                                    const simdjson::padded_string& text,
                                    const JsonReadOptions& options) {
  simdjson::ondemand::document document;
  if (parser.iterate(text).get(document) != simdjson::SUCCESS) return std::nullopt;
  simdjson::ondemand::value root;
  if (document.get_value().get(root) != simdjson::SUCCESS) return std::nullopt;
  Json value;
  Builder builder(options);
  if (!builder.build(root, 0, &options.top_unique, value)) return std::nullopt;
  // Past the value's end there must be nothing left to read.
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
  return value;
}

// The value of a text that holds one scalar.
std::optional<Json> build_scalar(simdjson::dom::parser& parser,
                                 const simdjson::padded_string& text) {
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return std::nullopt;
  switch (root.type()) {
    case simdjson::dom::element_type::STRING:
      return Json(std::string(root.get_string().value_unsafe()));
    case simdjson::dom::element_type::INT64:
      return integer_value(root.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
      return Json(static_cast<Json::number_unsigned_t>(root.get_uint64().value_unsafe()));
    case simdjson::dom::element_type::DOUBLE:
      return Json(static_cast<Json::number_float_t>(root.get_double().value_unsafe()));
    case simdjson::dom::element_type::BOOL:
      return Json(root.get_bool().value_unsafe());
    case simdjson::dom::element_type::NULL_VALUE:
      return Json(nullptr);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Json> fast_read_json(std::string_view text, const JsonReadOptions& options) {
  if (text.empty() || std::memchr(text.data(), '\0', text.size()) != nullptr ||
      has_negative_integer_zero(text))
    return std::nullopt;
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  const bool container = text[first] == '[' || text[first] == '{';
  // The parser reads ahead in blocks, so it works on a padded copy of the text; a large copy
  // goes on huge pages, like large arrays, before it is first touched.
  simdjson::padded_string padded(text.size());
  if (padded.data() == nullptr) return std::nullopt;  // no memory for the copy: the other reader
  if (text.size() >= kHugeTextBytes) ask_for_huge_pages(padded.data(), text.size());
  std::memcpy(padded.data(), text.data(), text.size());
  if (text.size() <= kKeptParserLimit) {
    if (!container) {
      thread_local simdjson::dom::parser kept;
      return build_scalar(kept, padded);
    }
    thread_local simdjson::ondemand::parser kept;
    return build_container(kept, padded, options);
  }
  if (!container) {
    simdjson::dom::parser own;
    return build_scalar(own, padded);
  }
  simdjson::ondemand::parser own;
  return build_container(own, padded, options);
}

}  // namespace orvel::bridge
