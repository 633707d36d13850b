// Unicode properties from ICU, for identifiers (URL pattern group names) and event names.
#include "shell/support/base/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvel {
namespace {

TEST(Unicode, PropertiesOfCodePoints) {
  struct Case {
    std::uint32_t cp;
    bool id_start, id_continue, alphabetic, numeric;
  };
  const Case cases[] = {
      {'a', true, true, true, false},         {'1', false, true, false, true},
      {'_', false, true, false, false},  // connector punctuation continues an identifier
      {'$', false, false, false, false},      {0x00E9, true, true, true, false},  // é
      {0x4F60, true, true, true, false},                                          // 你
      {0x0661, false, true, false, true},     // ARABIC-INDIC DIGIT ONE (Nd)
      {0x2164, true, true, true, true},       // ROMAN NUMERAL FIVE (Nl)
      {0x00BD, false, false, false, true},    // VULGAR FRACTION ONE HALF (No)
      {0x2118, true, true, false, false},     // SCRIPT CAPITAL P: Other_ID_Start
      {0x0300, false, true, false, false},    // COMBINING GRAVE ACCENT
      {0x200C, false, false, false, false},   // ZERO WIDTH NON-JOINER
      {0x1F600, false, false, false, false},  // an emoji
      {0x11F04, true, true, true, false},     // KAWI LETTER A, new in Unicode 15.0
      {0xD800, false, false, false, false},   // a surrogate is no code point
      {0x110000, false, false, false, false}, {0xFFFFFFFF, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.cp);
    EXPECT_EQ(is_id_start(c.cp), c.id_start);
    EXPECT_EQ(is_id_continue(c.cp), c.id_continue);
    EXPECT_EQ(is_alphabetic(c.cp), c.alphabetic);
    EXPECT_EQ(is_numeric(c.cp), c.numeric);
  }
}

}  // namespace
}  // namespace orvel
