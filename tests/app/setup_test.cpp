/*
 * Runs the program's start against a fake app and a temporary data folder, and checks what it
 * leaves behind. setup_app creates or opens the database, puts up the tray and registers the
 * database path with the app, returning the network settings it read. A failure on the way must
 * leave the path unregistered. Tests that need an existing database run setup_app once to make it,
 * then start again with a fresh FakeApp, since the files persist between starts but the app's
 * state does not.
 */
#include "app/setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  // Declared after `dir_` because it takes its path from it. As a member it is set before a test's
  // body runs, so setup_app finds its data folder below the temporary one.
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
  // The upper-case mode and the port's leading zero are deliberate test input: `SERVER` must still
  // turn serving on, and `08080` must be read as decimal 8080.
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
  // The tray fails after the database folder has been made, yet the path must not be registered:
  // registering has to come after the tray.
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
  // Opening the database comes before the tray, so a start that cannot open it puts up no icon.
  EXPECT_FALSE(blocked.tray.has_value());
}

TEST_F(SetupTest, UncreatableFolderNamesTheDatabasePath) {
  std::filesystem::create_directories(dir_.path() / "xdg");
  // A plain file stands where the program's own folder belongs, so the folders below it cannot be
  // made. The error still names the whole database path, not the folder that failed.
  std::ofstream(dir_.path() / "xdg" / "com.quorvel.sudvance") << "a file";
  auto r = setup_app(app_);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "Invalid database path: " + db_file().string());
}

// A start removes what killed whole-file writes left in the database folder
// (a plain copy of some file, perhaps of the shop), and only that.
TEST_F(SetupTest, StartRemovesKilledWritesTemporariesFromTheDatabaseFolder) {
  // The first start is needed only to make the database folder; the second one does the removing.
  ASSERT_TRUE(setup_app(app_).ok());
  const std::filesystem::path folder = db_file().parent_path();
  const std::string ended = std::to_string(0x3ffffffe);  // above any process number
  const std::vector<std::string> left = {"laundry.db." + ended + ".0123456789abcdef.part",
                                         "notes.txt." + ended + ".fedcba9876543210.part"};
  // Each name misses the removable form `<name>.<process>.<16 hex digits>.part` in some way: no
  // process number, too few digits, or a further ending. The last has the full form, but its
  // process is this test's parent, which is still running, so its write may not be over.
  const std::vector<std::string> foreign = {
      "laundry.db.part", "laundry.db.0123456789abcdef.part", "notes." + ended + ".0123.part",
      "notes." + ended + ".0123456789abcdef.part.txt",
      "notes.txt." + std::to_string(::getppid()) + ".fedcba9876543210.part"};
  for (const auto& names : {left, foreign}) {
    for (const std::string& name : names) std::ofstream(folder / name) << "plain shop data";
  }
  testing::FakeApp second_start;
  ASSERT_TRUE(setup_app(second_start).ok());
  for (const std::string& name : left) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const std::string& name : foreign)
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

}  // namespace
}  // namespace qs::app
