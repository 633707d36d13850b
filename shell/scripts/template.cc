/*
 * Expands a page-script template in one left-to-right pass. value() and raw() build the entries,
 * and render() looks each placeholder up by name and kind, writing values in JSON.parse form and
 * fragments as they are. Inserted text is not scanned again, so placeholder syntax inside a value
 * stays literal.
 */
#include "shell/scripts/template.h"

#include <cctype>

#include "shell/support/json_parse_form/json_parse_form.h"

namespace orvel::scripts {
namespace {

constexpr std::string_view kValuePrefix = "__TEMPLATE_";
constexpr std::string_view kRawPrefix = "__RAW_";

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

Placeholder value(std::string name, const Json& value) {
  // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw.
  return {std::move(name), value.dump(-1, ' ', false, Json::error_handler_t::replace), false};
}

Placeholder raw(std::string name, std::string fragment) {
  return {std::move(name), std::move(fragment), true};
}

Expected<std::string> render(std::string_view tmpl, std::span<const Placeholder> values) {
  std::string out;
  out.reserve(tmpl.size() + 256);
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    const std::size_t v = tmpl.find(kValuePrefix, pos);
    const std::size_t r = tmpl.find(kRawPrefix, pos);
    const std::size_t at = std::min(v, r);
    if (at == std::string_view::npos) break;
    const bool is_raw = at == r;
    const std::size_t start = at + (is_raw ? kRawPrefix : kValuePrefix).size();
    // Names may hold underscores, so the run takes in the closing "__" and any name character
    // after it: "__RAW_a__b" is read whole and refused as malformed.
    std::size_t end = start;
    while (end < tmpl.size() && name_char(tmpl[end])) ++end;
    const std::string_view token = tmpl.substr(at, end - at);
    const std::string_view rest = tmpl.substr(start, end - start);
    if (rest.size() < 3 || !rest.ends_with("__"))
      return unexpected("malformed placeholder " + std::string(token));
    const std::string_view name = rest.substr(0, rest.size() - 2);
    const Placeholder* found = nullptr;
    for (const auto& p : values)
      if (p.name == name && p.raw == is_raw) found = &p;
    if (found == nullptr) return unexpected("no value for placeholder " + std::string(token));
    out.append(tmpl.substr(pos, at - pos));
    out += is_raw ? found->text : json_parse_form(found->text);
    pos = end;
  }
  out.append(tmpl.substr(pos));
  return out;
}

}  // namespace orvel::scripts
