/*
 * Checks that bytes become lowercase hex in order; the zero byte needs an explicit length, or its
 * string would be empty.
 */
#include "core/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qs {
namespace {

TEST(HexTextTest, WritesTwoLowercaseDigitsAByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {std::string("\x00", 1), "00"}, {"\x0f\x10\x9a\xff", "0f109aff"}, {"AZ", "415a"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(hex_text(bytes), text) << text;
}

}  // namespace
}  // namespace qs
