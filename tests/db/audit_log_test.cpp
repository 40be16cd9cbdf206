/*
 * Exercises writing and listing of audit rows against an initialized database. write_audit_row
 * adds rows inside a transaction the test opens, and list_audit_logs reads them back newest first
 * with the username looked up from the user id. Plain SQL supplies rows that the writer would not
 * produce: ones with missing columns, an unknown user or a wrong column type.
 */
#include "db/audit_log.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

class AuditLogTest : public qs::testing::InitializedDatabaseTest {};

TEST_F(AuditLogTest, PaymentRowsAreWrittenAndListedWithTheUsername) {
  using namespace std::chrono;
  // Holds the time still until the end of the test, so created_at can be compared with an exact
  // text below.
  ScopedClockOverride clock([] { return SystemTime{sys_days{year{2026} / 1 / 31} + hours{9}}; });
  auto& conn = this->conn();
  {
    // The block ends the transaction before the statements that follow. The commit is needed,
    // since a transaction that goes out of scope without it takes its rows along.
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(write_audit_row(conn, "PAYMENT_RECORDED", "payment", 41, 1, {{"amount", 500}},
                                format_rfc3339_utc(now_utc()))
                    .ok());
    ASSERT_TRUE(write_audit_row(conn, "PAYMENT_VOIDED", "payment", 41, 1,
                                nlohmann::ordered_json::object(), format_rfc3339_utc(now_utc()))
                    .ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  // Rows written by other commands' own statements, without a user or with
  // a user id that names no account (foreign keys off for this one insert).
  ASSERT_TRUE(
      execute_sql(conn, "INSERT INTO audit_logs (action, created_at) VALUES ('BARE', 'then')")
          .ok());
  ASSERT_TRUE(execute_sql(conn, "PRAGMA foreign_keys = OFF").ok());
  ASSERT_TRUE(execute_sql(conn,
                          "INSERT INTO audit_logs (action, user_id, created_at) "
                          "VALUES ('GONE', 99, 'then')")
                  .ok());

  // Four rows come back with the last one written first, so index 0 is GONE and index 3 is the
  // first payment row.
  auto rows = list_audit_logs(this->conn(), 100, 0);
  ASSERT_TRUE(rows.ok()) << rows.error().text;
  ASSERT_EQ(rows->size(), 4u);
  const AuditLogRow& gone = (*rows)[0];
  EXPECT_EQ(gone.action, "GONE");
  // The id is kept although no account has it; only the username is missing. An unknown user must
  // not drop the row from the listing.
  EXPECT_EQ(gone.user_id, 99);
  EXPECT_EQ(gone.username, std::nullopt);
  const AuditLogRow& bare = (*rows)[1];
  EXPECT_EQ(bare.action, "BARE");
  // Columns that were never set come back as no value, not as an empty text or zero.
  EXPECT_EQ(bare.entity_type, std::nullopt);
  EXPECT_EQ(bare.entity_id, std::nullopt);
  EXPECT_EQ(bare.user_id, std::nullopt);
  EXPECT_EQ(bare.username, std::nullopt);
  EXPECT_EQ(bare.details, std::nullopt);
  EXPECT_EQ((*rows)[2].action, "PAYMENT_VOIDED");
  const AuditLogRow& recorded = (*rows)[3];
  EXPECT_EQ(recorded.id, 1);
  EXPECT_EQ(recorded.action, "PAYMENT_RECORDED");
  EXPECT_EQ(recorded.entity_type, "payment");
  EXPECT_EQ(recorded.entity_id, 41);
  EXPECT_EQ(recorded.user_id, 1);
  EXPECT_EQ(recorded.username, "admin");
  EXPECT_EQ(recorded.details, R"({"amount":500})");
  EXPECT_EQ(recorded.created_at, "2026-01-31T09:00:00+00:00");
}

// The first write is valid and the second breaks the foreign key at once, not at commit. The block
// then ends without a commit, so the valid row must vanish too and the count is 0.
TEST_F(AuditLogTest, UnknownUserIsRefusedAndRollsBackWithTheCaller) {
  auto& conn = this->conn();
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx.ok());
    const auto empty = nlohmann::ordered_json::object();
    ASSERT_TRUE(write_audit_row(conn, "PAYMENT_RECORDED", "payment", 1, 1, empty, "t").ok());
    auto status = write_audit_row(conn, "PAYMENT_RECORDED", "payment", 1, 12345, empty, "t");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text, "FOREIGN KEY constraint failed");
  }
  EXPECT_EQ(count("SELECT count(*) FROM audit_logs"), 0);
}

// The row belongs to the caller's transaction: a write with none open stops
// a debug build (a release build writes it on its own).
TEST_F(AuditLogTest, AWriteOutsideATransactionStopsADebugBuild) {
  // In a debug build the call runs in a child process that must die with this text; in a release
  // build the macro just executes it.
  EXPECT_DEBUG_DEATH((void)write_audit_row(conn(), "PAYMENT_RECORDED", "payment", 1, 1,
                                           nlohmann::ordered_json::object(), "t"),
                     "runs inside the caller's transaction");
}

TEST_F(AuditLogTest, PagesNewestFirst) {
  auto& conn = this->conn();
  // The recursive query writes 250 rows with ids 1 to 250 in one statement, so a row's id tells
  // its place in the listing.
  ASSERT_TRUE(execute_sql(conn,
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 250) INSERT INTO audit_logs (action, created_at) "
                          "SELECT 'A' || i, 't' FROM n")
                  .ok());
  struct Case {
    int64_t limit, offset;
    size_t count;
    int64_t first_id;
  };
  // Offset 200 skips ids 250 to 201 and leaves 50 rows from id 50 down. A limit of -1 means no
  // limit, giving 240 rows after an offset of 10, and an offset of -7 counts as 0.
  for (const Case& c : {Case{100, 0, 100, 250}, Case{100, 100, 100, 150}, Case{100, 200, 50, 50},
                        Case{100, 300, 0, 0}, Case{-1, 10, 240, 240}, Case{5, -7, 5, 250}}) {
    auto rows = list_audit_logs(this->conn(), c.limit, c.offset);
    ASSERT_TRUE(rows.ok()) << rows.error().text;
    ASSERT_EQ(rows->size(), c.count) << c.limit << "/" << c.offset;
    // An empty page has no front or back to look at.
    if (c.count == 0) continue;
    EXPECT_EQ(rows->front().id, c.first_id);
    // Ids fall by one from row to row, so a page of 100 that starts at 250 ends at 250 - 100 + 1 =
    // 151.
    EXPECT_EQ(rows->back().id, c.first_id - static_cast<int64_t>(c.count) + 1);
  }
}

TEST_F(AuditLogTest, OneBadRowFailsTheWholeListing) {
  auto& conn = this->conn();
  // SQLite keeps 'seven' as text even in an integer column, since it cannot be converted. The bad
  // row stands between two good ones, so a listing that skipped it or stopped there would still
  // have rows to return.
  ASSERT_TRUE(execute_sql(conn,
                          "INSERT INTO audit_logs (action, entity_id, created_at) VALUES "
                          "('OK', 1, 't'), ('BAD', 'seven', 't'), ('OK', 2, 't')")
                  .ok());
  auto rows = list_audit_logs(this->conn(), 100, 0);
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().text, "Invalid column type Text at index: 3, name: entity_id");
}

}  // namespace
}  // namespace qs::db
