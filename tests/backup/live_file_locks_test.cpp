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
#include "restore_fixture.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::RestoreTest;

class LiveFileLocksTest : public RestoreTest {};

// The files of this process's descriptors that are deleted database files.
std::vector<std::string> deleted_database_descriptors() {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!ec && target.find("laundry.db") != std::string::npos && target.ends_with("(deleted)")) {
      found.push_back(target);
    }
  }
  return found;
}

// Another program (the sqlite3 shell, a file backup tool) opens the file,
// reads, and closes it. A fresh program, not a fork of this one: a forked
// child would inherit SQLite's record of this process's locks.
void open_and_close_from_another_process(const std::string& db_path) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execlp("sqlite3", "sqlite3", db_path.c_str(), "SELECT count(*) FROM settings", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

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
