// A temporary database file that is deleted, with SQLite's side files, when
// the scope ends: a plaintext copy of the shop's data never outlives the
// step that made it, whichever step fails.
//
// Thread safety: belongs to the thread that made it.
#pragma once

#include <filesystem>

namespace qs::backup {

class TempFile {
 public:
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + suffix, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qs::backup
