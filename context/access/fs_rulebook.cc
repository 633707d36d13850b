// The file-system rulebook beyond its allow/deny family: the two wider allow rules, the composite
// and empty rules, three scope rules per base-directory word, and six bundles per word.
#include <string>
#include <utility>

#include "context/access/access_data.h"

namespace orvel::access_data {

namespace {

// Family allow rules that allow more than their own command: the extra commands, appended.
constexpr std::pair<std::string_view, std::string_view> kWiderAllows[] = {
    {"allow-read-text-file-lines", "read_text_file_lines_next"},
    {"allow-write-file", "open write"},
};

// Rules that allow several commands and carry no scope.
constexpr std::pair<std::string_view, std::string_view> kCompositeRules[] = {
    {"create-app-specific-dirs", "mkdir scope-app-index"},
    {"read-all",
     "read_dir read_file read open read_text_file read_text_file_lines read_text_file_lines_next "
     "seek stat lstat fstat exists watch unwatch"},
    {"read-app-specific-dirs-recursive",
     "read_dir read_file read_text_file read_text_file_lines read_text_file_lines_next exists "
     "scope-app-recursive"},
    {"read-dirs", "read_dir stat lstat fstat exists"},
    {"read-files",
     "read_file read open read_text_file read_text_file_lines read_text_file_lines_next seek stat "
     "lstat fstat exists"},
    {"read-meta", "read_dir stat lstat fstat exists size"},
    {"write-all",
     "mkdir create copy_file remove rename truncate ftruncate write write_file write_text_file"},
    {"write-files",
     "create copy_file remove rename truncate ftruncate write write_file write_text_file"},
};

// Rules with neither commands nor scope.
constexpr std::string_view kEmptyRules = "scope deny-webview-data-linux deny-webview-data-windows";

// Base-directory words. Each has the one variable "$" + the word in capitals, except "app".
constexpr std::string_view kWords =
    "app appcache appconfig appdata applocaldata applog audio cache config data desktop document "
    "download exe font home localdata log picture public resource runtime temp template video";
constexpr std::string_view kAppVariables = "$APPCONFIG $APPDATA $APPLOCALDATA $APPCACHE $APPLOG";

// The scope rules of a word: "scope-" + word + suffix, holding for each variable V the entry V
// and, with a tail, V + tail.
struct ScopeShape {
  std::string_view suffix;
  std::string_view tail;
};
constexpr ScopeShape kScopeShapes[] = {{"", "/*"}, {"-index", ""}, {"-recursive", "/**"}};

// The bundles of a word: "allow-" + word + suffix = {command rule, "scope-" + word + scope suffix}.
struct WordBundle {
  std::string_view suffix;
  std::string_view command_rule;
  std::string_view scope_suffix;
};
constexpr WordBundle kWordBundles[] = {
    {"-meta", "read-meta", "-index"}, {"-meta-recursive", "read-meta", "-recursive"},
    {"-read", "read-all", ""},        {"-read-recursive", "read-all", "-recursive"},
    {"-write", "write-all", ""},      {"-write-recursive", "write-all", "-recursive"},
};

std::string join(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size());
  out.append(a).append(b).append(c);
  return out;
}

ScopeEntry path_entry(std::string path) {
  return ScopeEntry::map_of("path", ScopeEntry::string(std::move(path)));
}

std::vector<std::string> word_variables(std::string_view word) {
  if (word == "app") return words(kAppVariables);
  std::string variable = join("$", word);
  for (char& c : variable) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return {std::move(variable)};
}

}  // namespace

void add_fs_rest(PluginRulebook& book) {
  for (const auto& [identifier, extra] : kWiderAllows) {
    std::vector<std::string>& allowed = book.rules.at(std::string(identifier)).allowed_commands;
    for_each_word(extra, [&](std::string_view command) { allowed.emplace_back(command); });
  }
  for (const auto& [identifier, commands] : kCompositeRules) {
    book.add_rule({.identifier = std::string(identifier), .allowed_commands = words(commands)});
  }
  for_each_word(kEmptyRules, [&](std::string_view identifier) {
    book.add_rule({.identifier = std::string(identifier)});
  });
  for_each_word(kWords, [&](std::string_view word) {
    const std::vector<std::string> variables = word_variables(word);
    for (const ScopeShape& shape : kScopeShapes) {
      std::vector<ScopeEntry> entries;
      entries.reserve(variables.size() * (shape.tail.empty() ? 1 : 2));
      for (const std::string& variable : variables) {
        entries.push_back(path_entry(variable));
        if (!shape.tail.empty()) entries.push_back(path_entry(join(variable, shape.tail)));
      }
      book.add_rule(
          {.identifier = join("scope-", word, shape.suffix), .scope_allow = std::move(entries)});
    }
    for (const WordBundle& bundle : kWordBundles) {
      book.add_bundle({.identifier = join("allow-", word, bundle.suffix),
                       .members = {std::string(bundle.command_rule),
                                   join("scope-", word, bundle.scope_suffix)}});
    }
  });
  book.add_bundle({.identifier = "deny-default",
                   .members = words("deny-webview-data-linux deny-webview-data-windows")});
}

}  // namespace orvel::access_data
