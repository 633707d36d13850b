/*
 * Answers character questions from ICU's property tables, turning away values beyond U+10FFFF
 * first.
 */
#include "shell/support/base/unicode.h"

#include <unicode/uchar.h>

namespace orvel {
namespace {

bool has(std::uint32_t cp, UProperty property) {
  // The bound is tested before the cast: UChar32 is signed, so a huge value would otherwise reach
  // ICU as a negative number.
  return cp <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(cp), property);
}

}  // namespace

bool is_id_start(std::uint32_t cp) { return has(cp, UCHAR_ID_START); }

bool is_id_continue(std::uint32_t cp) { return has(cp, UCHAR_ID_CONTINUE); }

bool is_alphabetic(std::uint32_t cp) { return has(cp, UCHAR_ALPHABETIC); }

bool is_numeric(std::uint32_t cp) {
  if (cp > 0x10FFFF) return false;
  const auto type = u_charType(static_cast<UChar32>(cp));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace orvel
