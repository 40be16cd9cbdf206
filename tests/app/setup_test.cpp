#include "app/setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fake_app.h"
#include "support/initialized_database.h"
#include "support/scoped_env.h"

namespace qs::app {
namespace {

class SetupTest : public ::testing::Test {
 protected:
  std::filesystem::path db_file() const {
    return dir_.path() / "xdg" / "com.quorvel.sudvance" / "database" / "laundry.db";
  }
  testing::TempDir dir_;
  testing::ScopedEnv xdg_{"XDG_DATA_HOME", (dir_.path() / "xdg").c_str()};
  ScopedInstallValues install_{testing::test_install_values()};
  testing::FakeApp app_;
};

TEST_F(SetupTest, FirstStartCreatesTheDatabaseRegistersItAndPutsUpTheTray) {
  auto network = setup_app(app_);
  ASSERT_TRUE(network.ok()) << network.error().text;
  EXPECT_TRUE(std::filesystem::is_regular_file(db_file()));
  EXPECT_EQ(app_.try_get_db_path(), db_file().string());
  ASSERT_TRUE(app_.tray.has_value());
  EXPECT_EQ(app_.tray->menu.size(), 3u);
  EXPECT_EQ(app_.background_jobs.size(), 1u);  // the backup scheduler
  EXPECT_FALSE(network->serve);
  EXPECT_EQ(network->port, 7890);
  auto conn = testing::open_test_database(db_file().string());
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT COUNT(*) FROM settings WHERE key = "
                                 "'backup_close_to_tray' AND value = 'true'"),
            1);
}

TEST_F(SetupTest, ServerModeAndPortAreReadFromTheSettings) {
  ASSERT_TRUE(setup_app(app_).ok());
  auto conn = testing::open_test_database(db_file().string());
  ASSERT_TRUE(db::execute_sql(*conn,
                              "UPDATE settings SET value = 'SERVER' "
                              "WHERE key = 'local_network_mode'")
                  .ok());
  ASSERT_TRUE(db::execute_sql(*conn,
                              "UPDATE settings SET value = '08080' "
                              "WHERE key = 'local_server_port'")
                  .ok());
  testing::FakeApp second_start;
  auto network = setup_app(second_start);
  ASSERT_TRUE(network.ok()) << network.error().text;
  EXPECT_TRUE(network->serve);
  EXPECT_EQ(network->port, 8080);
}

TEST_F(SetupTest, FailuresStopBeforeRegistering) {
  app_.tray_error = "No tray";
  auto no_tray = setup_app(app_);
  ASSERT_FALSE(no_tray.ok());
  EXPECT_EQ(no_tray.error().text, "No tray");
  EXPECT_FALSE(app_.try_get_db_path());

  std::filesystem::remove(db_file());
  std::filesystem::create_directory(db_file());  // a folder where the file belongs
  testing::FakeApp blocked;
  auto cannot_open = setup_app(blocked);
  ASSERT_FALSE(cannot_open.ok());
  EXPECT_FALSE(blocked.try_get_db_path());
  EXPECT_FALSE(blocked.tray.has_value());
}

TEST_F(SetupTest, UncreatableFolderNamesTheDatabasePath) {
  std::filesystem::create_directories(dir_.path() / "xdg");
  std::ofstream(dir_.path() / "xdg" / "com.quorvel.sudvance") << "a file";
  auto r = setup_app(app_);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "Invalid database path: " + db_file().string());
}

}  // namespace
}  // namespace qs::app
