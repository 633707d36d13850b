// Reading the Content-Length fields of a response head.
#include "shell/support/http/content_length.h"

#include <gtest/gtest.h>

namespace orvel::http {
namespace {

TEST(ContentLength, FieldsGiveOneLengthOrAnInvalidHead) {
  struct Case {
    std::vector<std::string> fields;
    bool valid;
    std::optional<std::uint64_t> length;
  } cases[] = {
      {{}, true, std::nullopt},
      {{"0"}, true, 0},
      {{"100"}, true, 100},
      {{"0100"}, true, 100},
      {{"100, 100"}, true, 100},
      {{"100", "100"}, true, 100},
      {{"9223372036854775807"}, true, 9223372036854775807ULL},
      {{"9223372036854775808"}, false, std::nullopt},
      {{"18446744073709551615"}, false, std::nullopt},
      {{"18446744073709551616"}, false, std::nullopt},
      {{"00000000000000000000000000100"}, true, 100},
      {{"123456789012345678901234567890"}, false, std::nullopt},
      {{""}, false, std::nullopt},
      {{"100abc"}, false, std::nullopt},
      {{"-1"}, false, std::nullopt},
      {{"+1"}, false, std::nullopt},
      {{"1 0"}, false, std::nullopt},
      {{"0x10"}, false, std::nullopt},
      {{"100,"}, false, std::nullopt},
      {{"100, 60"}, false, std::nullopt},
      {{"100", "60"}, false, std::nullopt},
      {{"60", "100", "60"}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<Header> headers = {{"content-type", "text/plain"}};
    for (const auto& f : c.fields) headers.push_back({"content-length", f});
    AnnouncedLength got = announced_length(headers);
    std::string shown = c.fields.empty() ? "(none)" : c.fields.front();
    EXPECT_EQ(got.valid, c.valid) << shown;
    EXPECT_EQ(got.length, c.length) << shown;
  }
}

}  // namespace
}  // namespace orvel::http
