// Helpers shared by the access data's builders.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/rulebook.h"
#include "shell/access/scope_entry.h"

namespace orvel::access_data {

// Calls `f` with each space-separated word of `text`, in order.
template <class F>
void for_each_word(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    if (!word.empty()) f(word);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The words of `text` as owned texts.
std::vector<std::string> words(std::string_view text);

// One map entry per value, each with the single member `member` holding the value as a string.
std::vector<ScopeEntry> member_entries(std::string_view member,
                                       std::span<const std::string_view> values);

// The URL entries the opener may open: its global scope and its rule "allow-default-urls".
inline constexpr std::string_view kOpenerUrls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// The file-system rulebook's rules outside the allow/deny family, and its bundles.
void add_fs_rest(PluginRulebook& book);

}  // namespace orvel::access_data
