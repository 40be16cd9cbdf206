#include "core/stored_values.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "core/clock.h"

namespace qs {
namespace {

using namespace std::chrono;

// What the program's two writers of timestamps write is a stored timestamp:
// its clock at the edges of a day and of its range, with each length of
// fraction, and SQLite's datetime('now').
TEST(StoredTimestamp, WhatTheProgramWritesIsAStoredTimestamp) {
  const SystemTime day = sys_days{year{2024} / 2 / 29};
  for (const SystemTime t :
       {day, day + hours{23} + minutes{59} + seconds{59} + nanoseconds{999'999'999},
        day + milliseconds{120}, day + microseconds{123'456}, day + nanoseconds{1},
        SystemTime{sys_days{year{1900} / 1 / 1}}, SystemTime::max(), now_utc()}) {
    const std::string text = format_rfc3339_utc(t);
    EXPECT_TRUE(is_stored_timestamp(text)) << text;
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT datetime('now')", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  EXPECT_TRUE(is_stored_timestamp(text)) << text;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST(StoredTimestamp, EveryOtherTextIsRefused) {
  for (const char* text : {
           "",
           "t",
           "2026-03-01",
           "2026-03-01T09:15:02",         // no offset
           "2026-03-01T09:15:02Z",        // an offset the program never writes
           "2026-03-01T09:15:02+04:00",   // nor this one
           "2026-03-01T09:15:02-00:00",   //
           "2026-03-01 09:15:02+00:00",   // the blank form has no offset
           "2026-03-01 09:15:02.120",     // nor a fraction
           "2026-03-01t09:15:02+00:00",   //
           "2026-03-01T09:15:02.+00:00",  // fractions of 3, 6 or 9 digits only
           "2026-03-01T09:15:02.12+00:00",
           "2026-03-01T09:15:02.1234+00:00",
           "2026-03-01T09:15:02.1234567890+00:00",
           "2026-03-01T09:15:02.12a+00:00",
           "2026-03-01T24:00:00+00:00",
           "2026-03-01T09:60:00+00:00",
           "2026-03-01T09:15:60+00:00",  // the clock writes no leap second
           "2026-13-01T25:61:61",
           "2026-02-29 10:00:00",  // no such day
           "1899-12-31 23:59:59",
           "2026-03-01T9:15:02+00:00",
           "2026-03-01T09-15-02+00:00",
           " 2026-03-01 09:15:02",
           "2026-03-01 09:15:02 ",
           "2026-03-01T09:15:02+00:00\n",
       }) {
    EXPECT_FALSE(is_stored_timestamp(text)) << text;
  }
}

// Ids and counters stay a ninth of the way to what the page holds exactly.
TEST(StoredId, TheBoundLeavesRoomBelowWhatThePageHoldsExactly) {
  constexpr int64_t kLastExactNumber = (int64_t{1} << 53) - 1;
  static_assert(kMaxStoredId * 9 < kLastExactNumber);
  for (const int64_t id : {int64_t{0}, int64_t{1}, kMaxStoredId, -kMaxStoredId}) {
    EXPECT_TRUE(is_stored_id(id)) << id;
  }
  for (const int64_t id :
       {kMaxStoredId + 1, -kMaxStoredId - 1, kLastExactNumber, INT64_MAX, INT64_MIN}) {
    EXPECT_FALSE(is_stored_id(id)) << id;
  }
  EXPECT_EQ(id_beyond_bound(INT64_MAX),
            "9223372036854775807 is beyond the bound of ids and counters, -1000000000000000 to "
            "1000000000000000");
  // Six tables of sums at the bound, added or subtracted, stay in 64 bits.
  static_assert(kMaxStoredSum <= INT64_MAX / 6);
}

}  // namespace
}  // namespace qs
