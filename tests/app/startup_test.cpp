/*
 * Checks the steps that place the database and decide whether this machine serves others: finding
 * the data folder from the environment, creating the database folder, parsing a port, and reading
 * the network settings. The folder tests use environment values and real temporary folders, the
 * settings tests a small database with one table. Unusable settings are expected to give defaults,
 * while a folder that cannot be made is an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/data_folder.h"
#include "app/network_startup.h"
#include "db/database.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qs::app {
namespace {

using testing::ScopedEnv;

TEST(StartupTest, DataFolderFollowsXdgDataHome) {
  {
    // The inner block ends this override before the loop below sets the same variable again.
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    auto folder = app_data_folder();
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(*folder, "/srv/data/com.quorvel.sudvance");
    EXPECT_EQ(database_path(*folder), "/srv/data/com.quorvel.sudvance/database/laundry.db");
  }
  // A relative, empty or null value falls back to .local/share under HOME. The cast is needed
  // because the list's element type cannot be deduced from text literals mixed with a bare
  // nullptr.
  for (const char* ignored : {"relative/data", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    ScopedEnv home("HOME", "/home/shop");
    auto folder = app_data_folder();
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(*folder, "/home/shop/.local/share/com.quorvel.sudvance");
  }
}

TEST(StartupTest, DatabaseFolderIsCreatedWithItsParents) {
  testing::TempDir dir;
  const auto db = database_path(dir.path() / "data" / "com.quorvel.sudvance");
  ASSERT_TRUE(ensure_database_folder(db).ok());
  EXPECT_TRUE(std::filesystem::is_directory(db.parent_path()));
  EXPECT_TRUE(ensure_database_folder(db).ok());  // already there
}

TEST(StartupTest, DatabaseFolderFailureNamesTheDatabasePath) {
  testing::TempDir dir;
  // A file in the place of a parent folder makes creation fail whatever rights the test runs with.
  std::ofstream(dir.file("blocker")) << "a file where a folder belongs";
  const auto db = dir.path() / "blocker" / "app" / "database" / "laundry.db";
  auto status = ensure_database_folder(db);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "Invalid database path: " + db.string());
  // An existing entry of that name is accepted as it is, even a file.
  EXPECT_TRUE(ensure_database_folder(dir.path() / "blocker" / "laundry.db").ok());
}

TEST(StartupTest, ServerPortParsing) {
  // One leading plus and any number of leading zeros are accepted; spaces, a minus sign and other
  // characters are not. The limit is on the value, not the length: 65535 passes with many zeros
  // before it, 65536 fails, and the last case is too large even for 64 bits.
  const std::pair<std::string, std::optional<uint16_t>> cases[] = {
      {"8080", 8080},          {"+8080", 8080},
      {"08080", 8080},         {"0", 0},
      {"65535", 65535},        {"00000000000065535", 65535},
      {"65536", std::nullopt}, {"8080 ", std::nullopt},
      {" 8080", std::nullopt}, {"-8080", std::nullopt},
      {"80a", std::nullopt},   {"", std::nullopt},
      {"+", std::nullopt},     {"-", std::nullopt},
      {"++80", std::nullopt},  {"99999999999999999999", std::nullopt}};
  for (const auto& [text, port] : cases) EXPECT_EQ(parse_server_port(text), port) << text;
}

class NetworkStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::Connection::open(dir_.file("laundry.db"));
    ASSERT_TRUE(conn.ok());
    conn_.emplace(std::move(conn).value());
    // The value column has no declared type, so SQLite stores text as text and numbers as numbers,
    // which the last test depends on.
    ASSERT_TRUE(
        db::execute_sql(*conn_, "CREATE TABLE settings (key TEXT PRIMARY KEY, value)").ok());
  }
  // Replaces an earlier row through the primary key, so a test can set the same key repeatedly.
  void set(const std::string& key, const std::string& value) {
    ASSERT_TRUE(
        db::execute(*conn_, "INSERT OR REPLACE INTO settings VALUES (?, ?)", key, value).ok());
  }
  // Declared before the connection so that it is destroyed after it, when the database file is
  // closed.
  testing::TempDir dir_;
  std::optional<db::Connection> conn_;
};

TEST_F(NetworkStartupTest, MissingRowsGiveStandaloneOn7890) {
  // The single setting reader reports the missing row as an error; read_network_startup turns the
  // same state into defaults.
  auto mode = read_network_mode_setting(*conn_);
  ASSERT_FALSE(mode.ok());
  EXPECT_EQ(mode.error().text, "Query returned no rows");
  const NetworkStartup startup = read_network_startup(*conn_);
  EXPECT_FALSE(startup.serve);
  EXPECT_EQ(startup.port, 7890);
}

TEST_F(NetworkStartupTest, OnlyExactServerServes) {
  set("local_server_port", "+8080");
  for (const auto& [mode, serve] : std::vector<std::pair<std::string, bool>>{
           {"SERVER", true}, {"server", false}, {"SERVER ", false}, {"CLIENT", false}}) {
    set("local_network_mode", mode);
    const NetworkStartup startup = read_network_startup(*conn_);
    EXPECT_EQ(startup.serve, serve) << mode;
    EXPECT_EQ(startup.port, 8080);
  }
  set("local_server_port", "65536");
  // One above the largest port: the stored text is ignored and the default is used.
  EXPECT_EQ(read_network_startup(*conn_).port, 7890);
  // Written as SQL because set binds its value as text and could not store a number.
  ASSERT_TRUE(
      db::execute_sql(*conn_, "UPDATE settings SET value = 8081 WHERE key = 'local_server_port'")
          .ok());
  EXPECT_EQ(read_network_startup(*conn_).port, 7890);  // a number, not text
}

}  // namespace
}  // namespace qs::app
