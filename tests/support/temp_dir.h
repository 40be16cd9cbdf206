// A fresh temporary folder per test, removed with its contents afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace qs::testing {

class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  // A folder under `base` instead of the system's temporary folder.
  explicit TempDir(const std::filesystem::path& base) {
    std::string pattern = (base / "qs-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace qs::testing
