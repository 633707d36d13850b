/*
 * Checks that render fills placeholders by kind, JSON values or raw code, and refuses those it
 * cannot match.
 */
#include "shell/scripts/template.h"

#include <gtest/gtest.h>

namespace orvel::scripts {
namespace {

TEST(Render, FillsValuesAndRawFragments) {
  // JSON doubles the backslash, then quoting for JavaScript doubles both again, making four, and
  // escapes the apostrophe. The raw fragment goes in untouched.
  const Placeholder values[] = {value("name", Json("it's \\ here")),
                                raw("code", "a('it\\'s') \\ b"), value("obj", Json{{"p", 1}})};
  auto out = render("const n = __TEMPLATE_name__; __RAW_code__; f(__TEMPLATE_obj__);", values);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(
      *out,
      R"(const n = JSON.parse('"it\'s \\\\ here"'); a('it\'s') \ b; f(JSON.parse('{"p":1}'));)");
}

TEST(Render, RefusesUnknownWrongKindAndMalformedPlaceholders) {
  const Placeholder values[] = {value("v", Json(1)), raw("r", "x")};
  // In order: unknown name, two of the wrong kind, no closing underscores, empty name.
  const char* bad[] = {"__TEMPLATE_nope__", "__RAW_v__", "__TEMPLATE_r__", "__RAW_r", "__RAW___"};
  for (const char* t : bad) EXPECT_FALSE(render(t, values)) << t;
  auto same = render("no placeholders __ here _RAW_ x", values);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, "no placeholders __ here _RAW_ x");
}

}  // namespace
}  // namespace orvel::scripts
