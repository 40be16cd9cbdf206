// A shop database to restore into (backup_fixture.h), with the helpers the
// restore tests share: markers in the live database, copies of it, and the
// check that a refused file leaves everything as it was.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/restore.h"
#include "backup_fixture.h"
#include "db/database.h"
#include "db/maintained_figures.h"
#include "support/initialized_database.h"
#include "support/row_time.h"

namespace qs::testing {

// The live database with its WAL and rollback journal: a refusal leaves all
// three as they were, byte for byte.
inline std::string live_files(const std::string& db_path) {
  std::string out;
  for (const char* suffix : {"", "-wal", "-journal"}) {
    out += std::string("[") + suffix + "]" + read_bytes(db_path + suffix);
  }
  return out;
}

// The columns of an order that a test writes, and its values under `number`
// (customer 1, made by account 1).
inline constexpr const char* kOrderColumns =
    "order_number, customer_id, order_date, order_timestamp, subtotal, grand_total, "
    "amount_paid, payment_status, status, created_by, created_at, updated_at";

inline std::string order_values(const std::string& number) {
  return "'" + number + "', 1, '2026-01-02', " + kRowTime +
         ", 900, 900, 100, 'PARTIALLY_PAID', 'READY', 1, " + kRowTime + ", " + kRowTime;
}

// A file the restore must refuse, and the text it refuses it with: exact,
// or a prefix when it ends with "*".
struct Refusal {
  std::string name;
  std::string bytes;
  std::string error;
};

class RestoreTest : public BackupTest {
 protected:
  // A shop with an administrator is set up, as every restore leaves it.
  void SetUp() override {
    BackupTest::SetUp();
    exec("UPDATE settings SET value = 'true' WHERE key = 'setup_complete'");
  }
  void add_marker(const std::string& name) {
    exec("INSERT INTO expense_categories (name) VALUES ('" + name + "')");
  }
  bool has_marker(const std::string& name) {
    auto conn = db::Connection::open(db_path());
    return testing::query_count(
               *conn, "SELECT count(*) FROM expense_categories WHERE name = '" + name + "'") == 1;
  }
  // A copy of the live database as it is now, as a file of this folder.
  std::string copy_of_live(const std::string& name) {
    const std::string copy = (dir_.path() / name).string();
    fs::remove(copy);
    exec("VACUUM INTO '" + copy + "'");
    return copy;
  }
  // Drops from the database file `path` the tables and triggers that
  // `where` names (a condition on sqlite_schema), as an older build left
  // them out; returns how many it dropped.
  size_t drop_objects(const std::string& path, const std::string& where) {
    auto conn = db::Connection::open(path);
    EXPECT_TRUE(conn.ok());
    auto objects = db::Statement::prepare(
        *conn, "SELECT type, name FROM sqlite_schema WHERE " + where + " ORDER BY type DESC");
    std::vector<std::string> drops;
    while (objects.ok() && objects->step().value()) {
      drops.push_back("DROP " + objects->get_text(0).value() + " " + objects->get_text(1).value());
    }
    for (const std::string& sql : drops) exec(sql, path);
    return drops.size();
  }
  // Restores the file `older` and opens the live database, checking that its
  // maintained figures equal a recount.
  Result<db::Connection> restored_with_figures_recounted(const std::string& older) {
    const Status restored = backup::restore_from_file_path(db_path(), older);
    EXPECT_TRUE(restored.ok()) << restored.error().text;
    auto conn = db::Connection::open(db_path());
    if (!conn.ok()) return conn;
    const auto differing = db::figures_differing_from_recount(*conn);
    EXPECT_TRUE(differing.ok() && differing->empty());
    return conn;
  }
  // The same as plain bytes.
  std::string snapshot() { return read_bytes(copy_of_live("snapshot.db")); }
  fs::path file(const std::string& name, std::string_view bytes) {
    const fs::path path = dir_.path() / name;
    write_bytes(path, bytes);
    return path;
  }
  // Each file is refused with its text, leaves the live database, its WAL
  // and its journal byte for byte, and leaves no file and no backup.
  void expect_refused(const std::vector<Refusal>& cases) {
    const std::string live = live_files(db_path());
    for (const Refusal& c : cases) {
      const Status restored =
          backup::restore_from_file_path(db_path(), file(c.name, c.bytes).string());
      ASSERT_FALSE(restored.ok()) << c.name;
      const std::string& text = restored.error().text;
      if (c.error.ends_with("*")) {
        EXPECT_TRUE(text.starts_with(c.error.substr(0, c.error.size() - 1)))
            << c.name << ": " << text;
      } else {
        EXPECT_EQ(text, c.error) << c.name;
      }
      EXPECT_TRUE(live_files(db_path()) == live) << c.name << " changed the live database";
      EXPECT_TRUE(backup_folder_names().empty()) << c.name << " left files or made a backup";
    }
  }
};

}  // namespace qs::testing
