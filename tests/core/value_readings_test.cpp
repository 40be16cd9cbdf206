#include "core/value_readings.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qs {
namespace {

// A text and its one reading, or none.
struct Reading {
  const char* text;
  const char* stored;  // nullptr: no reading
};

// Each case's text read by `read` gives its reading, or none.
void expect_readings(std::span<const Reading> cases,
                     std::optional<std::string> (*read)(std::string_view text)) {
  for (const Reading& c : cases) {
    const std::optional<std::string> reading = read(c.text);
    if (c.stored == nullptr) {
      EXPECT_FALSE(reading.has_value()) << c.text << " read as " << reading.value_or("");
    } else {
      EXPECT_EQ(reading.value_or("<none>"), c.stored) << c.text;
    }
  }
}

// Each text and its one reading as a stored date, or none.
TEST(ValueReadings, ADateOfOneReadingIsStoredInItsStoredForm) {
  const Reading cases[] = {
      {"2026-3-5", "2026-03-05"},
      {"2026/03/05", "2026-03-05"},
      {"2026.3.05", "2026-03-05"},
      {" 2026-03-05 ", "2026-03-05"},
      {"\t2026-12-31\n", "2026-12-31"},
      {"1900-1-1", "1900-01-01"},
      {"2024-2-29", "2024-02-29"},
      {"05/03/2026", nullptr},
      {"2026-3/5", nullptr},
      {"2026-2-30", nullptr},
      {"1899-12-31", nullptr},
      {"26-03-05", nullptr},
      {"2026-03-05 10:00", nullptr},
      {"2026-003-05", nullptr},
      {"soon", nullptr},
      {"", nullptr},
      {"2026-03-", nullptr},
      {"+2026-03-05", nullptr},
  };
  expect_readings(cases, stored_date_reading);
}

// Each text and its one reading as a stored timestamp (in UTC, in the
// clock's form), or none.
TEST(ValueReadings, ATimeOfOneReadingIsStoredAsItsInstantInUtc) {
  const Reading cases[] = {
      {"2026-03-05T10:20:30Z", "2026-03-05T10:20:30+00:00"},
      {"2026-03-05t10:20:30z", "2026-03-05T10:20:30+00:00"},
      {"2026-03-05T14:20:30+04:00", "2026-03-05T10:20:30+00:00"},
      {"2026-03-05T01:20:30+0400", "2026-03-04T21:20:30+00:00"},
      {"2026-03-05T22:20:30-05", "2026-03-06T03:20:30+00:00"},
      {"2026-03-05T10:20:30.5Z", "2026-03-05T10:20:30.500+00:00"},
      {"2026-03-05 10:20:30,1234", "2026-03-05T10:20:30.123400+00:00"},
      {"2026-03-05T10:20:30.123456789+00:00", "2026-03-05T10:20:30.123456789+00:00"},
      {"2026-03-05 10:20", "2026-03-05T10:20:00+00:00"},
      {"2026-3-5 9:05:00", "2026-03-05T09:05:00+00:00"},
      {" 2026-03-05T10:20:30 ", "2026-03-05T10:20:30+00:00"},
      {"1900-01-01T03:00:00+04:00", nullptr},  // 1899 in UTC
      {"9999-12-31T23:00:00-04:00", nullptr},  // 10000 in UTC
      {"2026-03-05T24:00:00Z", nullptr},
      {"2026-03-05T10:60:00Z", nullptr},
      {"2026-03-05T10:20:61Z", nullptr},
      {"2026-03-05T10:20:30.1234567891Z", nullptr},
      {"2026-03-05T10:20:30+24:00", nullptr},
      {"2026-03-05T10:20:30 +04:00", nullptr},
      {"2026-03-05", nullptr},
      {"10:20:30", nullptr},
      {"2026/03/05 10:20:30", nullptr},
      {"2026-02-30T10:00:00Z", nullptr},
      {"x", nullptr},
      {"", nullptr},
  };
  expect_readings(cases, stored_timestamp_reading);
}

}  // namespace
}  // namespace qs
