// The amount forms a spreadsheet writes, read as cents, and the ones that
// must stay unread (the import then reports the row instead of storing 0).
#include <gtest/gtest.h>

#include "core/import_summary.h"

namespace qs {
namespace {

TEST(ImportAmount, SpreadsheetFormsReadAsCents) {
  const struct {
    const char* text;
    std::optional<int64_t> cents;
  } cases[] = {
      {"12.50", 1250},
      {"-3", -300},
      {"+0.5", 50},
      {"1e2", 10000},
      {".5", 50},
      {"0.285", 28},
      {"1,250.00", 125000},
      {"1,250", 125000},
      {"12,345,678.9", 1234567890},
      {"-1,250.00", -125000},
      {"AED 300", 30000},
      {"300 AED", 30000},
      {"aed300", 30000},
      {"(40.00)", -4000},
      {"AED (1,250.00)", -125000},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"AED", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"1e30", std::nullopt},
      {"12,5,0", std::nullopt},
      // A decimal comma is not read: "1,250" would then be the one form
      // that means either 1250 or 1.25.
      {"12,50", std::nullopt},
      {"12,5", std::nullopt},
      {"1.250,00", std::nullopt},
      {"0,5", std::nullopt},
      {"1,25,000", std::nullopt},
      {"1,2345", std::nullopt},
      {"1.250.00", std::nullopt},
      {"12.50 EUROS", std::nullopt},
      {"(-40)", std::nullopt},
      {"+-3", std::nullopt},
      {"$12", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_amount_cents(c.text), c.cents) << c.text;
  }
}

TEST(ImportAmount, NamesLongerThanTheLimitInCharactersNotBytes) {
  EXPECT_FALSE(name_too_long(std::string(kMaxImportedNameChars, 'a')));
  EXPECT_TRUE(name_too_long(std::string(kMaxImportedNameChars + 1, 'a')));
  std::string arabic;
  for (size_t i = 0; i < kMaxImportedNameChars; ++i) arabic += "\u0628";
  EXPECT_FALSE(name_too_long(arabic));
  EXPECT_TRUE(name_too_long(arabic + "\u0628"));
  EXPECT_EQ(quoted_cell("short"), "\"short\"");
  EXPECT_EQ(quoted_cell(arabic), "\"" + arabic.substr(0, 80) + "...\"");
}

}  // namespace
}  // namespace qs
