// A fresh temporary folder per test, removed with its contents afterwards.
//
// path() is a folder one level inside the one the object makes under the
// temporary folder (TMPDIR) and removes: the program keeps a database's
// backups and restore copies two levels above the database file, so even a
// database placed directly in path() keeps them inside this test's own
// folder, never beside another test's in the shared temporary folder.
//
// Where the folder cannot be made, the constructor throws
// std::filesystem::filesystem_error naming the place and the system's
// reason, which fails the test that asked for it: a test never goes on in a
// folder that is not its own.
//
// Thread safety: the object is not shared; distinct objects are independent.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace qs::testing {

class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  // A folder under `base` instead of the system's temporary folder.
  explicit TempDir(const std::filesystem::path& base) {
    const std::filesystem::path asked = base / "qs-test-XXXXXX";
    std::string pattern = asked.string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("cannot make the test's folder", asked,
                                              std::error_code(errno, std::generic_category()));
    }
    root_ = pattern;
    path_ = root_ / "test";
    std::filesystem::create_directory(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path root_;  // what mkdtemp made; removed at the end
  std::filesystem::path path_;
};

}  // namespace qs::testing
