// A test's shop keeps its backups and restore copies inside the test's own
// folder: tests run side by side, and a backups folder shared between them
// lets one test's restore delete another's restore copy. A test never works
// in a folder that is not its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "backup/backup_paths.h"
#include "orders/orders_fixture.h"
#include "support/doors.h"
#include "support/fake_machine_identity.h"
#include "support/initialized_database.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

bool is_inside(const fs::path& inner, const fs::path& outer) {
  const fs::path relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

// `db_path` lies in a "database" folder, as the program lays it out, and its
// backups folder is inside `own`.
void expect_own_shop(const fs::path& own, const std::string& db_path) {
  EXPECT_EQ(fs::path(db_path).parent_path().filename().string(), "database") << db_path;
  EXPECT_TRUE(is_inside(backup::backups_folder(db_path), own))
      << backup::backups_folder(db_path) << " is outside " << own;
}

TEST_F(InitializedDatabaseTest, PlacesItsShopInItsOwnFolder) {
  expect_own_shop(dir_.path(), path());
}

TEST_F(OrdersTest, PlacesItsShopInItsOwnFolder) { expect_own_shop(dir_.path(), path()); }

// Even a shop placed directly in a TempDir backs up and restores without
// leaving anything beside it in the temporary folder.
TEST(TempDirTest, AShopPlacedDirectlyInItLeavesNothingBesideIt) {
  TempDir outer;
  {
    ScopedEnv tmpdir("TMPDIR", outer.path().c_str());
    ScopedInstallValues values(with_backup_key_values(test_install_values()));
    FakeMachineIdentity machine(test_machine());
    backup::ScopedMachineIdentitySource use_machine(machine);
    TempDir dir;
    ASSERT_TRUE(is_inside(dir.path(), outer.path()));
    {
      auto conn = open_test_database(dir.file("laundry.db"));
      ASSERT_TRUE(conn.has_value());
      ASSERT_TRUE(db::init_database(*conn).ok());
    }
    const Doors doors(dir.file("laundry.db"));
    const OrderedJson name = doors.call("backup_now", {{"externalPath", ""}});
    ASSERT_TRUE(name.is_string());
    EXPECT_EQ(doors.invoke("restore_backup", {{"filename", name}}).body, "null");
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(outer.path())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_TRUE(left.empty()) << "left beside the TempDir: " << ::testing::PrintToString(left);
}

// Where its folder cannot be made, a TempDir stops the test with the reason
// instead of handing out a folder that is not the test's own.
TEST(TempDirTest, AFolderThatCannotBeMadeStopsTheTest) {
  TempDir outer;
  const fs::path missing = outer.path() / "missing";
  try {
    TempDir inner(missing);
    ADD_FAILURE() << "made " << inner.path();
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.path1(), missing / "qs-test-XXXXXX");
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
  }
}

}  // namespace
}  // namespace qs::testing
