// A shop database at <tmp>/data/database/laundry.db (so its backups folder is
// <tmp>/data/backups), under installation values and a machine identity that
// the test knows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/backup_archive.h"
#include "backup/machine_identity.h"
#include "core/durable_file.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "support/fake_machine_identity.h"
#include "support/initialized_database.h"
#include "support/temp_dir.h"

namespace qs::testing {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// unzip_entry_to_file of the archive `archive`, written first as a file
// beside `out` ("<out>.zip").
inline Status unzip_archive_bytes(std::string_view archive, const std::string& out) {
  const std::string file = out + ".zip";
  write_bytes(file, archive);
  auto opened = open_regular_file(file);
  if (!opened.ok()) return opened.error();
  if (!*opened) return Error{file + " is missing"};
  return backup::unzip_entry_to_file(**opened, "laundry.db", out);
}

// Every row of every table of the shop, in a fixed order: two databases with
// the same text hold the same data, whatever their page layout. SQLite's own
// tables are left out (the schema set-up of every start moves the
// AUTOINCREMENT counters).
inline std::string database_content(const std::string& path) {
  auto conn = db::Connection::open(path);
  if (!conn.ok()) return "open failed: " + conn.error().text;
  std::string out;
  auto tables = db::Statement::prepare(
      *conn,
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
      "ORDER BY name");
  while (tables.ok() && tables->step().value()) {
    const std::string table = tables->get_text(0).value();
    out += "[" + table + "]\n";
    auto rows = db::Statement::prepare(*conn, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
    while (rows.ok() && rows->step().value()) {
      for (int c = 0; c < rows->column_count(); ++c) {
        const auto* text = sqlite3_column_text(rows->handle(), c);
        out += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "data" / "database");
    auto conn = open_test_database(db_path());
    ASSERT_TRUE(conn.has_value());
    const Status init = db::init_database(*conn);
    ASSERT_TRUE(init.ok()) << init.error().text;
  }

  std::string db_path() const {
    return (dir_.path() / "data" / "database" / "laundry.db").string();
  }
  fs::path backups() const { return dir_.path() / "data" / "backups"; }
  // Runs every statement of `sql` on the live database, or on `path`; rows
  // beyond the bound of ids go in, as an earlier build's file may hold them.
  void exec(const std::string& sql, const std::string& path = {}) {
    auto conn = db::Connection::open(path.empty() ? db_path() : path);
    ASSERT_TRUE(conn.ok());
    conn->watch_ids(false);
    char* error = nullptr;
    const int rc = sqlite3_exec(conn->handle(), sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << text;
  }
  // The names in the backups folder, sorted.
  std::vector<std::string> backup_folder_names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(backups(), ec)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  ScopedInstallValues values_{with_backup_key_values(test_install_values())};
  FakeMachineIdentity machine_{test_machine()};
  backup::ScopedMachineIdentitySource use_machine_{machine_};
};

}  // namespace qs::testing
