/*
 * Checks the text that wraps JSON in a JSON.parse call from two sides. A table compares exact
 * output and the predicted size; then longer generated texts are escaped, read back by a small
 * decoder and compared with their source, which catches escapes lost at block edges without
 * spelling out the expected strings.
 */
#include "shell/support/json_parse_form/json_parse_form.h"

#include <gtest/gtest.h>

#include <string>

namespace orvel {
namespace {

TEST(JsonParseForm, EscapesQuotesBackslashesAndLineBreaks) {
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {R"("main")", R"(JSON.parse('"main"'))"},
      {R"("it's")", R"(JSON.parse('"it\'s"'))"},
      {R"("a\\b")", R"(JSON.parse('"a\\\\b"'))"},
      {R"("q\"'\\")", R"(JSON.parse('"q\\"\'\\\\"'))"},
      {R"({"k":["x"]})", R"(JSON.parse('{"k":["x"]}'))"},
      {"{\n\"a\":\r\n1}", R"(JSON.parse('{\n"a":\r\n1}'))"},
      {"", "JSON.parse('')"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_parse_form(c.json), c.expected) << c.json;
    EXPECT_EQ(json_parse_form_size(c.json), c.expected.size()) << c.json;
  }
  EXPECT_EQ(json_parse_form(R"({"a":1})", true),
            R"(JSON.parse('{"a":1}',(_,v)=>Object.freeze(v)))");
}

// Reads the literal of a form back as a script engine would.
std::string literal_value(std::string_view form) {
  EXPECT_EQ(form.substr(0, 12), "JSON.parse('");
  EXPECT_EQ(form.substr(form.size() - 2), "')");
  // The opening is 12 characters and the closing 2, so 14 come off the length: for JSON.parse('')
  // that leaves an empty literal.
  const std::string_view literal = form.substr(12, form.size() - 14);
  std::string out;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    char c = literal[i];
    EXPECT_NE(c, '\'') << "unescaped quote at " << i;
    EXPECT_NE(c, '\n') << "raw line break at " << i;
    EXPECT_NE(c, '\r') << "raw line break at " << i;
    if (c == '\\') {
      // Stepping past the escaped character keeps an escaped quote from tripping the check at the
      // top of the loop.
      c = literal[++i];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    out += c;
  }
  return out;
}

TEST(JsonParseForm, EveryPositionInAndAroundBlocksReadsBack) {
  // Escapes at every offset of the bulk blocks and of the tail, alone and in runs.
  const std::string specials = "'\\\n\r";
  for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char special : specials) {
        std::string text(length, 'x');
        text[at] = special;
        // Doubling the character makes a run that can cross an edge: with length 17 and offset 15
        // it fills bytes 15 and 16.
        if (at + 1 < length) text[at + 1] = special;
        const std::string form = json_parse_form(text);
        EXPECT_EQ(form.size(), json_parse_form_size(text));
        EXPECT_EQ(literal_value(form), text) << length << " " << at;
      }
    }
  }
  std::string all;
  // Sixteen rounds of the 256 byte values, zero included.
  for (int i = 0; i < 4096; ++i) all += static_cast<char>(i % 256);
  EXPECT_EQ(literal_value(json_parse_form(all)), all);
}

}  // namespace
}  // namespace orvel
