/*
 * Clicks the tray's backup entry on an initialized database and runs the resulting work by hand.
 * FakeApp collects background jobs instead of starting threads, so the test can look at the disk
 * between click and job. A click does nothing until a database path is registered.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/window_events.h"
#include "db/database.h"
#include "db/init_database.h"
#include "support/fake_app.h"
#include "support/fake_machine_identity.h"
#include "support/initialized_database.h"

namespace qs::app {
namespace {

namespace fs = std::filesystem;

TEST(TrayBackupTest, RunBackupNowMakesOneBackupOffTheMainThread) {
  testing::TempDir dir;
  ScopedInstallValues values(testing::with_backup_key_values(testing::test_install_values()));
  testing::FakeMachineIdentity machine(testing::test_machine());
  backup::ScopedMachineIdentitySource use(machine);
  const fs::path db = dir.path() / "database" / "laundry.db";
  fs::create_directories(db.parent_path());
  {
    auto conn = testing::open_test_database(db.string());
    ASSERT_TRUE(db::init_database(*conn).ok());
  }

  testing::FakeApp app;
  make_tray_config().on_menu(app, "backup_now");
  EXPECT_TRUE(app.background_jobs.empty()) << "no database registered yet: nothing to back up";
  app.manage_db_path(db.string());
  make_tray_config().on_menu(app, "backup_now");
  make_tray_config().on_menu(app, "backup_now");
  ASSERT_EQ(app.background_jobs.size(), 2u);  // two clicks, two backups
  // The clicks alone must not touch the disk; the backups appear only once the jobs run.
  EXPECT_FALSE(fs::exists(dir.path() / "backups"));
  for (auto& job : app.background_jobs) job();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "backups"), fs::directory_iterator()),
            2);
}

}  // namespace
}  // namespace qs::app
