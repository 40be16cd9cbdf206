// A freshly initialised database in a temporary folder, with a known initial
// administrator password.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/install_values.h"
#include "db/database.h"
#include "support/temp_dir.h"
#include "users/password.h"

namespace qs::testing {

inline constexpr const char* kInitialAdminPassword = "Init1al!";

inline InstallValues test_install_values() {
  InstallValues v;
  v.admin_initial_password = kInitialAdminPassword;
  v.machine_id_salt = "test-salt";
  v.backup_key_fallback_text = "test-fallback";
  v.backup_key_position_multiplier = 7;
  return v;
}

class FreshDb {
 public:
  FreshDb() : values_(test_install_values()), path_(dir_.file("laundry.db")) {
    auto conn = db::Connection::open(path_);
    EXPECT_TRUE(conn.ok());
    // The tables these tests use, as the schema declares them, with the seed
    // rows they read.
    for (const char* sql : {
             "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT NOT NULL)",
             "CREATE TABLE number_sequences (sequence_key TEXT PRIMARY KEY, current_value INTEGER "
             "NOT NULL, prefix TEXT NOT NULL, pad_length INTEGER DEFAULT 6, updated_at TEXT NOT "
             "NULL)",
             "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, mobile "
             "TEXT, email TEXT, username TEXT UNIQUE NOT NULL, password_hash TEXT NOT NULL, role "
             "TEXT NOT NULL, is_active INTEGER DEFAULT 1, is_system INTEGER DEFAULT 0, created_at "
             "TEXT NOT NULL, updated_at TEXT NOT NULL)",
             "CREATE TABLE audit_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, action TEXT NOT NULL, "
             "entity_type TEXT, entity_id INTEGER, user_id INTEGER, details TEXT, created_at TEXT "
             "NOT NULL, FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE SET NULL)",
             "INSERT INTO settings VALUES ('setup_complete', 'false', 't'), ('currency', 'AED', "
             "'t')",
             "INSERT INTO number_sequences VALUES ('ORDER', 0, 'ORD-', 6, 't'), ('CUSTOMER', 0, "
             "'CUST-', 6, 't')",
         }) {
      EXPECT_TRUE(db::execute_sql(*conn, sql).ok()) << sql;
    }
    EXPECT_TRUE(db::execute(*conn,
                            "INSERT INTO users (name, username, password_hash, role, is_active, "
                            "is_system, created_at, updated_at) VALUES ('Administrator', 'admin', "
                            "?, 'ADMIN', 1, 1, 't', 't')",
                            *users::hash_password(kInitialAdminPassword))
                    .ok());
  }

  const std::string& path() const { return path_; }

  // A new connection on the database; fails the test when it cannot open.
  db::Connection open() const {
    auto conn = db::Connection::open(path_);
    EXPECT_TRUE(conn.ok()) << conn.error().text;
    return std::move(conn).value();
  }

 private:
  ScopedInstallValues values_;
  TempDir dir_;
  std::string path_;
};

// The first column of the first row of `sql` as text (NULL gives nothing);
// fails the test when the query fails or returns no row.
inline std::optional<std::string> query_text(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  if (!stmt.ok()) return std::nullopt;
  EXPECT_TRUE(stmt->step_row().ok()) << sql;
  auto text = stmt->get_optional_text(0);
  EXPECT_TRUE(text.ok()) << sql;
  return text.ok() ? *text : std::nullopt;
}

// The first column of the first row of `sql` as an integer.
inline int64_t query_int(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  if (!stmt.ok()) return -1;
  EXPECT_TRUE(stmt->step_row().ok()) << sql;
  auto value = stmt->get_int(0);
  EXPECT_TRUE(value.ok()) << sql;
  return value.ok() ? *value : -1;
}

}  // namespace qs::testing
