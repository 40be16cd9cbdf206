// SQLite's locks on the live database are POSIX locks, which the process
// loses when it closes any descriptor of the file. A restore that read the
// live file with a plain file call let the next SQLite program that opened
// and closed it believe itself the last user and delete the -wal and -shm
// under the running program.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_create.h"
#include "backup/restore.h"
#include "live_locks.h"
#include "restore_fixture.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::deleted_database_descriptors;
using testing::open_and_close_from_another_process;
using testing::RestoreTest;

class LiveFileLocksTest : public RestoreTest {};

TEST_F(LiveFileLocksTest, RestoresKeepTheRunningProgramsLocksOnTheLiveDatabase) {
  const std::string name = backup_now(db_path(), std::nullopt).value();
  const fs::path refused = dir_.path() / "notes.txt";
  testing::write_bytes(refused, "not a shop");
  const std::string live = db_path();
  struct Case {
    const char* name;
    std::function<Status()> restore;
  } cases[] = {
      {"accepted archive", [&] { return restore_backup(live, name); }},
      {"refused file", [&] { return restore_from_file_path(live, refused.string()); }},
      {"the live database itself", [&] { return restore_from_file_path(live, live); }},
      {"the live log", [&] { return restore_from_file_path(live, live + "-wal"); }},
      {"the live index", [&] { return restore_from_file_path(live, live + "-shm"); }},
  };
  // The running program's connection, as every worker keeps one.
  auto keep = db::Connection::open(live);
  ASSERT_TRUE(keep.ok());
  for (const Case& c : cases) {
    const auto before =
        db::execute_sql(*keep, "INSERT INTO expense_categories (name) VALUES ('before " +
                                   std::string(c.name) + "')");
    ASSERT_TRUE(before.ok()) << c.name << ": " << before.error().text;
    (void)c.restore();
    open_and_close_from_another_process(live);
    EXPECT_TRUE(deleted_database_descriptors().empty()) << c.name;
    EXPECT_TRUE(fs::exists(live + "-wal")) << c.name;
    const auto next =
        db::execute_sql(*keep, "INSERT INTO expense_categories (name) VALUES ('after " +
                                   std::string(c.name) + "')");
    ASSERT_TRUE(next.ok()) << c.name << ": " << next.error().text;
    EXPECT_TRUE(has_marker("after " + std::string(c.name))) << c.name;
  }
}

}  // namespace
}  // namespace qs::backup
