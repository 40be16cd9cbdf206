// A test fixture: a shop's database in a fresh temporary folder laid out as
// the program lays out its data folder (<folder>/database/laundry.db, its
// backups in <folder>/backups), brought to the current schema with its
// starting rows by init_database, under installation values whose initial
// administrator password is kInitialAdminPassword.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_folder.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "db/query_value.h"
#include "support/temp_dir.h"

namespace qs::testing {

inline constexpr std::string_view kInitialAdminPassword = "Init-Pw1";

inline InstallValues test_install_values() {
  InstallValues values;
  values.admin_initial_password = std::string(kInitialAdminPassword);
  values.tracking_base_url = "https://track.test.example";
  return values;
}

// The database file of a shop whose data folder is `dir`, laid out as the
// program lays it out, so that its backups and restore copies stay inside
// `dir`; makes its "database" folder and fails the test when it cannot.
inline std::string shop_database_path(const TempDir& dir) {
  const std::filesystem::path path = app::database_path(dir.path());
  const Status made = app::ensure_database_folder(path);
  EXPECT_TRUE(made.ok()) << made.error().text;
  return path.string();
}

// Opens (creating) the database at `path`; fails the test when it cannot.
inline std::optional<db::Connection> open_test_database(const std::string& path) {
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn.ok()) << conn.error().text;
  if (!conn.ok()) return std::nullopt;
  return std::move(conn).value();
}

// The integer a single-value query returns, or -1 (with a test failure) when
// the query fails.
inline int64_t query_count(const db::Connection& conn, std::string_view sql) {
  const Result<int64_t> value = db::query_int(conn, sql);
  EXPECT_TRUE(value.ok()) << sql << ": " << value.error().text;
  return value.ok() ? *value : -1;
}

// The column names of `table`, in declaration order.
inline std::vector<std::string> table_columns(const db::Connection& conn,
                                              const std::string& table) {
  auto stmt = db::Statement::prepare(conn, "SELECT name FROM pragma_table_info(?)");
  std::vector<std::string> names;
  if (!stmt.ok() || !stmt->bind_all(table).ok()) return names;
  while (stmt->step().value()) names.push_back(stmt->get_text(0).value());
  return names;
}

// The text a single-value query returns (nothing for NULL); fails the test
// when the query fails, returns no row or a value of another kind.
inline std::optional<std::string> query_text(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.ok()) << sql << ": " << stmt.error().text;
  if (!stmt.ok()) return std::nullopt;
  const Status row = stmt->step_row();
  EXPECT_TRUE(row.ok()) << sql << ": " << row.error().text;
  if (!row.ok()) return std::nullopt;
  auto text = stmt->get_optional_text(0);
  EXPECT_TRUE(text.ok()) << sql << ": " << text.error().text;
  return text.ok() ? *text : std::nullopt;
}

class InitializedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = open_test_database(path());
    ASSERT_TRUE(conn_.has_value());
    const Status status = db::init_database(*conn_);
    ASSERT_TRUE(status.ok()) << status.error().text;
  }

  db::Connection& conn() { return *conn_; }
  std::string path() const { return path_; }
  int64_t count(std::string_view sql) const { return query_count(*conn_, sql); }
  // Runs one statement that must succeed.
  void exec(const std::string& sql) {
    const Result<int64_t> result = db::execute_sql(*conn_, sql);
    ASSERT_TRUE(result.ok()) << sql << ": " << result.error().text;
  }

  TempDir dir_;
  std::string path_ = shop_database_path(dir_);
  ScopedInstallValues install_values_{test_install_values()};
  std::optional<db::Connection> conn_;
};

}  // namespace qs::testing
