// The members of an options record: absent and null are "not given", a given member is read by
// its argument reader, and what is not given leaves the record's value alone.
#include "shell/core/option_members.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orvel {
namespace {

const Json kRecord = Json::parse(R"({"mode": 420, "off": null, "name": "x", "big": -1})");

TEST(OptionMembers, GivenMembersOnly) {
  EXPECT_EQ(given_member(kRecord, "mode"), &kRecord.at("mode"));
  EXPECT_EQ(given_member(kRecord, "off"), nullptr);
  EXPECT_EQ(given_member(kRecord, "absent"), nullptr);
  EXPECT_EQ(given_member(Json::array({1, 2}), "mode"), nullptr);
  EXPECT_EQ(given_member(Json("mode"), "mode"), nullptr);
}

TEST(OptionMembers, ReadThroughTheArgumentReader) {
  struct Case {
    const char* key;
    std::optional<std::uint32_t> value;  // when read
    const char* error;                   // when refused
  };
  const Case cases[] = {
      {"mode", 420, nullptr},
      {"off", std::nullopt, nullptr},
      {"absent", std::nullopt, nullptr},
      {"name", std::nullopt, "invalid type: string \"x\", expected u32"},
      {"big", std::nullopt, "invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto read = optional_member<std::uint32_t>(kRecord, c.key);
    std::uint32_t plain = 7;
    std::optional<std::uint32_t> optional = 7;
    const auto into_plain = read_member(kRecord, c.key, plain);
    const auto into_optional = read_member(kRecord, c.key, optional);
    if (c.error != nullptr) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
      ASSERT_FALSE(into_plain);
      EXPECT_EQ(into_plain.error(), c.error);
      ASSERT_FALSE(into_optional);
      EXPECT_EQ(into_optional.error(), c.error);
    } else {
      ASSERT_TRUE(read);
      EXPECT_EQ(*read, c.value);
      EXPECT_TRUE(into_plain);
      EXPECT_TRUE(into_optional);
    }
    // What is not given, or refused, leaves the value that was there.
    EXPECT_EQ(plain, c.value.value_or(7));
    EXPECT_EQ(optional, c.value.value_or(7));
  }
}

}  // namespace
}  // namespace orvel
