/*
 * Checks how ScopeEntry values turn into JSON, how map entries hold their members, and when two
 * ScopeLists compare equal. The conversion test walks a table pairing an entry with the JSON it
 * must give, then pins number kinds and member order on their own. The tests share no state.
 */
#include "shell/access/scope_entry.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace orvel {
namespace {

using Json = nlohmann::json;

struct ToJsonCase {
  const char* name;
  ScopeEntry entry;
  Json expected;
};

TEST(ScopeEntry, ConvertsEachKindToItsJsonCounterpart) {
  ScopeEntry nested = ScopeEntry::map();
  // z goes in before a, so the dump check at the end can tell name order from insertion order.
  nested.set_member("z", ScopeEntry::integer(-3));
  nested.set_member("a", ScopeEntry::list({ScopeEntry::boolean(false), ScopeEntry::null()}));
  const ToJsonCase cases[] = {
      {"null", ScopeEntry::null(), Json(nullptr)},
      {"true", ScopeEntry::boolean(true), Json(true)},
      {"integer", ScopeEntry::integer(std::numeric_limits<std::int64_t>::min()),
       Json(std::numeric_limits<std::int64_t>::min())},
      {"float", ScopeEntry::number(0.5), Json(0.5)},
      {"string", ScopeEntry::string("https://*"), Json("https://*")},
      {"list", ScopeEntry::list({ScopeEntry::string("b"), ScopeEntry::string("a")}),
       Json::array({"b", "a"})},
      {"url map", ScopeEntry::map_of("url", ScopeEntry::string("tel:*")), Json{{"url", "tel:*"}}},
      {"nested map", nested, Json::parse(R"({"a":[false,null],"z":-3})")},
  };
  for (const ToJsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Json j = c.entry.to_json();
    EXPECT_EQ(j, c.expected);
    // nlohmann::json compares numbers across kinds, so 1 equals 1.0; the type check is what
    // catches an integer that became a float.
    EXPECT_EQ(j.type(), c.expected.type());
    const Json implicit = c.entry;  // through the to_json hook
    EXPECT_EQ(implicit, c.expected);
  }
  // Integers stay integers; members come out in name order.
  EXPECT_TRUE(ScopeEntry::integer(7).to_json().is_number_integer());
  EXPECT_TRUE(ScopeEntry::number(7.0).to_json().is_number_float());
  EXPECT_EQ(nested.to_json().dump(), R"({"a":[false,null],"z":-3})");
}

TEST(ScopeEntry, SetMemberReplacesAndKeepsOneMemberPerName) {
  ScopeEntry entry = ScopeEntry::map();
  entry.set_member("url", ScopeEntry::string("http://*"));
  entry.set_member("url", ScopeEntry::string("https://*"));
  ASSERT_TRUE(entry.is_map());
  EXPECT_EQ(entry.as_map().size(), 1u);
  ASSERT_NE(entry.member("url"), nullptr);
  EXPECT_EQ(entry.member("url")->as_string(), "https://*");
  EXPECT_EQ(entry.member("path"), nullptr);
  // Looking up a member on a non-map entry gives null, the same answer as a missing name.
  EXPECT_EQ(ScopeEntry::string("x").member("url"), nullptr);
}

TEST(ScopeLists, EmptyListsAreEqualToDefault) {
  ScopeLists lists;
  EXPECT_TRUE(lists.allow.empty());
  EXPECT_TRUE(lists.deny.empty());
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(lists, (ScopeLists{{}, {}}));
  EXPECT_NE(lists, (ScopeLists{{ScopeEntry::null()}, {}}));
}

}  // namespace
}  // namespace orvel
