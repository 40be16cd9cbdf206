// Whether the running program still holds SQLite's locks on the live
// database. They are POSIX locks, which the process loses when it closes any
// descriptor of the file: another SQLite program that then opens and closes
// the file takes itself for the last user and deletes the -wal and -shm
// under the running program.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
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
// child would inherit SQLite's record of this process's locks.
inline void open_and_close_from_another_process(const std::string& db_path) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
    ::execlp("sqlite3", "sqlite3", db_path.c_str(), "SELECT count(*) FROM settings", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace qs::testing
