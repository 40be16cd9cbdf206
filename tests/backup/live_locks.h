// Whether the running program still holds SQLite's locks on the live
// database. They are POSIX locks, which the process loses when it closes any
// descriptor of the file: another SQLite program that then opens and closes
// the file takes itself for the last user and deletes the -wal and -shm
// under the running program.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qs::testing {

// The files of this process's descriptors that are deleted database files.
inline std::vector<std::string> deleted_database_descriptors() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.find("laundry.db") != std::string::npos && target.ends_with("(deleted)")) {
      found.push_back(target);
    }
  }
  return found;
}

// Another program (the sqlite3 shell, a file backup tool) opens the file,
// reads, and closes it. A fresh program, not a fork of this one: a forked
// child would inherit SQLite's record of this process's locks. Spawned
// without copying this process (posix_spawn), which under the sanitizers'
// large mappings took most of a test's time.
inline void open_and_close_from_another_process(const std::string& db_path) {
  posix_spawn_file_actions_t actions;
  ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
  ASSERT_EQ(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0), 0);
  std::string program = "sqlite3";
  std::string file = db_path;
  std::string sql = "SELECT count(*) FROM settings";
  char* argv[] = {program.data(), file.data(), sql.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "sqlite3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace qs::testing
