#include "shell/bridge/json_reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "shell/bridge/json_fast_reader.h"
#include "shell/bridge/json_validator.h"

namespace orvel::bridge {
namespace {

// The reader's text without its "[json.exception.parse_error.101] " prefix.
std::string reader_text(const Json::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    const auto end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

bool contains(UniqueMembers names, std::string_view key) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Builds the value from the reader's events. Containers are filled innermost first, so the
// pointers on the stack stay valid while their children are open.
class DomBuilder {
 public:
  explicit DomBuilder(const JsonReadOptions& options) : options_(options) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
  bool string(Json::string_t& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& k) {
    Frame& f = stack_.back();
    if (f.unique != nullptr && contains(*f.unique, k)) {
      if (std::find(f.seen.begin(), f.seen.end(), k) != f.seen.end()) {
        error_ = "duplicate field `" + k + "`";
        return false;
      }
      f.seen.push_back(k);
    }
    f.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
    error_ = reader_text(e);
    return false;
  }

  Json take() { return std::move(root_); }
  std::string take_error() { return std::move(error_); }
  bool too_deep() const { return too_deep_; }

 private:
  struct Frame {
    Json* value = nullptr;
    const UniqueMembers* unique = nullptr;
    std::vector<std::string> seen;
    std::string key;
    std::size_t index = 0;  // elements of an array so far
  };

  // Where the next value goes; the uniqueness rule its object gets, if it is one.
  Json* place(Json v, const UniqueMembers** unique) {
    *unique = nullptr;
    if (stack_.empty()) {
      root_ = std::move(v);
      if (!options_.top_unique.empty()) *unique = &options_.top_unique;
      return &root_;
    }
    Frame& f = stack_.back();
    const bool top = stack_.size() == 1;
    if (f.value->is_array()) {
      if (top && f.index == options_.nested_index) *unique = &options_.nested_unique;
      ++f.index;
      f.value->push_back(std::move(v));
      return &f.value->back();
    }
    if (top && !options_.nested_key.empty() && f.key == options_.nested_key)
      *unique = &options_.nested_unique;
    Json& slot = (*f.value)[f.key];  // a repeated member keeps its last value
    slot = std::move(v);
    return &slot;
  }

  bool put(Json v) {
    const UniqueMembers* unique = nullptr;
    place(std::move(v), &unique);
    return true;
  }

  bool open(Json container) {
    if (stack_.size() >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    const bool object = container.is_object();
    const UniqueMembers* unique = nullptr;
    Json* at = place(std::move(container), &unique);
    Frame f;
    f.value = at;
    if (object && unique != nullptr && !unique->empty()) f.unique = unique;
    stack_.push_back(std::move(f));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  const JsonReadOptions& options_;
  Json root_;
  std::vector<Frame> stack_;
  std::string error_;
  bool too_deep_ = false;
};

// Accepts every event; keeps the error text.
struct Checker {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(Json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
    error = reader_text(e);
    return false;
  }
  std::string error;
};

// "parse error at line L, column C: " + what, the position counted in bytes as the JSON
// reader counts it: the byte at `at` is column C of line L.
std::string positioned_error(std::string_view text, std::size_t at, std::string_view what) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "parse error at line " + std::to_string(line) + ", column " + std::to_string(column) +
         ": " + std::string(what);
}

// The JSON reader stops at a NUL byte as if the input ended there. A NUL can never be part of
// a JSON text (inside strings it must be escaped), so one anywhere makes the text invalid.
std::optional<std::string> nul_error(std::string_view text) {
  const auto at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  return positioned_error(text, at, "syntax error: unexpected NUL byte");
}

// The refusal for nesting beyond kMaxJsonDepth, at the first bracket that opens one level too
// many. The reader has accepted everything before that bracket, so strings are well formed.
std::string depth_error(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return positioned_error(text, i, "recursion limit exceeded");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return "recursion limit exceeded";  // not reached: the reader saw the bracket
}
}  // namespace

Expected<Json> read_json(std::string_view text, const JsonReadOptions& options) {
  if (auto value = fast_read_json(text, options)) return std::move(*value);
  return read_json_by_reader(text, options);
}

Expected<Json> read_json_by_reader(std::string_view text, const JsonReadOptions& options) {
  DomBuilder builder(options);
  const char* begin = text.data();
  if (!Json::sax_parse(begin, begin + text.size(), &builder)) {
    if (builder.too_deep()) return unexpected(depth_error(text));
    std::string error = builder.take_error();
    if (error.empty()) error = "invalid JSON";
    return unexpected(std::move(error));
  }
  if (auto nul = nul_error(text)) return unexpected(std::move(*nul));
  return builder.take();
}

Status<> check_json(std::string_view text) {
  // The fast validator settles nearly every text; the reader runs only to name a problem, or
  // for the few texts the validator leaves to it.
  if (surely_valid_json(text)) return Ok{};
  Checker checker;
  const char* begin = text.data();
  if (!Json::sax_parse(begin, begin + text.size(), &checker)) {
    if (checker.error.empty()) checker.error = "invalid JSON";
    return unexpected(std::move(checker.error));
  }
  if (auto nul = nul_error(text)) return unexpected(std::move(*nul));
  return Ok{};
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvel::bridge
