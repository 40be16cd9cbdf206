#include "db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/query_value.h"
#include "support/temp_dir.h"

namespace qs::db {
namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = Connection::open(dir_.file("t.db"));
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    conn_.emplace(std::move(conn).value());
    ASSERT_TRUE(execute_sql(*conn_,
                            "CREATE TABLE p (id INTEGER PRIMARY KEY);"
                            "")
                    .ok());
    ASSERT_TRUE(execute_sql(*conn_,
                            "CREATE TABLE c (id INTEGER PRIMARY KEY, p_id INTEGER REFERENCES p(id),"
                            " t TEXT, r REAL)")
                    .ok());
  }
  qs::testing::TempDir dir_;
  std::optional<Connection> conn_;
};

TEST_F(DatabaseTest, ForeignKeysAreEnforced) {
  auto r = execute(*conn_, "INSERT INTO c (p_id) VALUES (?)", int64_t{42});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "FOREIGN KEY constraint failed");
}

TEST_F(DatabaseTest, ExecuteSqlRefusesParametersAndRows) {
  auto params = execute_sql(*conn_, "INSERT INTO p (id) VALUES (?)");
  ASSERT_FALSE(params.ok());
  EXPECT_EQ(params.error().text, "Wrong number of parameters passed to query. Got 0, needed 1");

  auto rows = execute_sql(*conn_, "SELECT 1");
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().text, "Execute returned results - did you mean to call query?");

  auto bad = execute_sql(*conn_, "SELEC 1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text, "near \"SELEC\": syntax error");

  auto changed = execute_sql(*conn_, "INSERT INTO p (id) VALUES (1), (2)");
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(*changed, 2);
}

TEST_F(DatabaseTest, StrictColumnReaders) {
  ASSERT_TRUE(execute(*conn_, "INSERT INTO c (id, t, r) VALUES (1, 'x', 1.5)").ok());
  auto stmt = Statement::prepare(*conn_, "SELECT id, p_id, t, r FROM c");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(stmt->step_row().ok());
  EXPECT_EQ(*stmt->get_int(0), 1);
  EXPECT_EQ(*stmt->get_optional_int(1), std::nullopt);
  EXPECT_EQ(*stmt->get_text(2), "x");
  EXPECT_EQ(*stmt->get_double(3), 1.5);
  EXPECT_EQ(*stmt->get_double(0), 1.0);

  EXPECT_EQ(stmt->get_int(2).error().text, "Invalid column type Text at index: 2, name: t");
  EXPECT_EQ(stmt->get_text(1).error().text, "Invalid column type Null at index: 1, name: p_id");
  EXPECT_EQ(get_optional_int_column(*stmt, 3).error().text,
            "Invalid column type Real at index: 3, name: r");
  EXPECT_EQ(stmt->get_int(4).error().text, "Invalid column index: 4");
}

TEST_F(DatabaseTest, MissingRowAndBindCount) {
  auto stmt = Statement::prepare(*conn_, "SELECT id FROM p WHERE id = ?");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(stmt->bind_all(int64_t{7}).ok());
  EXPECT_EQ(stmt->step_row().error().text, "Query returned no rows");
  stmt->reset();
  EXPECT_EQ(stmt->bind_all(1, 2).error().text,
            "Wrong number of parameters passed to query. Got 2, needed 1");
}

// A text prepared again reuses the statement, reset and unbound; one held
// elsewhere is never handed out twice, and a returned reader ends its read.
TEST_F(DatabaseTest, PreparedStatementsAreReusedSafely) {
  ASSERT_TRUE(execute(*conn_, "INSERT INTO c (t) VALUES ('a'), ('b')").ok());
  constexpr std::string_view kSql = "SELECT t, ? FROM c ORDER BY id";
  sqlite3_stmt* first = nullptr;
  {
    auto stmt = Statement::prepare(*conn_, kSql);
    ASSERT_TRUE(stmt.ok());
    first = stmt->handle();
    ASSERT_TRUE(stmt->bind(1, int64_t{7}).ok());
    ASSERT_TRUE(stmt->step_row().ok());  // left mid-way, holding a read open
    auto other = Statement::prepare(*conn_, kSql);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(other->handle(), first);
  }
  // The read ended: another connection can write and this one sees it.
  auto writer = Connection::open(dir_.file("t.db"));
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(execute(*writer, "INSERT INTO c (t) VALUES ('z')").ok());

  auto again = Statement::prepare(*conn_, kSql);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->handle(), first);
  ASSERT_TRUE(again->step_row().ok());
  EXPECT_EQ(*again->get_text(0), "a");                   // from the first row again
  EXPECT_EQ(*again->get_optional_int(1), std::nullopt);  // the old binding is gone
  ASSERT_TRUE(again->step_row().ok());
  ASSERT_TRUE(again->step_row().ok());
  EXPECT_EQ(*again->get_text(0), "z");
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    auto tx = Transaction::begin(*conn_, Transaction::Mode::kImmediate);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(execute(*conn_, "INSERT INTO p (id) VALUES (1)").ok());
  }
  {
    auto tx = Transaction::begin(*conn_);
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(execute(*conn_, "INSERT INTO p (id) VALUES (2)").ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  auto stmt = Statement::prepare(*conn_, "SELECT group_concat(id) FROM p");
  ASSERT_TRUE(stmt->step_row().ok());
  EXPECT_EQ(*stmt->get_text(0), "2");
}

TEST(DatabaseOpen, ReportsUnopenablePath) {
  auto conn = Connection::open("/nonexistent-dir/x/laundry.db");
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().text, "unable to open database file");
}

// A connection reads through a map of the whole file unless asked not to;
// one that is asked reads through plain reads, its answers the same.
TEST(DatabaseOpen, AConnectionReadsThroughAMapUnlessAskedNotTo) {
  qs::testing::TempDir dir;
  for (const auto& [map, mapped] :
       {std::pair{MemoryMap::kWholeFile, true}, std::pair{MemoryMap::kNone, false}}) {
    auto conn = Connection::open(dir.file("t.db"), map);
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    ASSERT_TRUE(execute_sql(*conn, "CREATE TABLE IF NOT EXISTS t (x INTEGER)").ok());
    ASSERT_TRUE(execute_sql(*conn, "INSERT INTO t VALUES (7)").ok());
    EXPECT_EQ(*query_int(*conn, "PRAGMA mmap_size") > 0, mapped);
    EXPECT_GE(*query_int(*conn, "SELECT SUM(x) FROM t"), 7);
  }
}

// SQLite's count of its memory takes one lock shared by every thread of the
// process on each allocation: a LAN server's readers made its writer wait
// on it. The program keeps no such count, so the figure stays at nothing.
TEST(DatabaseOpen, SqliteKeepsNoCountOfItsMemoryThatEveryThreadWaitsFor) {
  qs::testing::TempDir dir;
  auto conn = Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  ASSERT_TRUE(
      execute_sql(*conn, "CREATE TABLE t (x TEXT); INSERT INTO t VALUES (hex(randomblob(4096)))")
          .ok());
  EXPECT_EQ(sqlite3_memory_used(), 0);
  EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

}  // namespace
}  // namespace qs::db
