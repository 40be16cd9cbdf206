// A temporary database file that is deleted, with SQLite's side files, when
// the scope ends: a plaintext copy of the shop's data never outlives the
// step that made it, whichever step fails.
//
// Thread safety: belongs to the thread that made it.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/durable_file.h"
#include "core/result.h"

namespace qs::backup {

class TempFile {
 public:
  // Whatever a killed process left under the same name goes first: a stale
  // "-wal" beside a new copy would be read back into it.
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) { remove_all(); }
  ~TempFile() { remove_all(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  void remove_all() const {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + suffix, ec);
    }
  }

  std::filesystem::path path_;
};

// Makes `path` a new, empty file (an empty file is an empty database), for
// a copy that SQLite then opens by name: whatever another program put at the
// name since it was cleared, a link above all, is refused rather than opened
// and written through.
inline Status create_empty_file(const std::filesystem::path& path) {
  int fd = -1;
  if (const int err = create_new_file(path, fd); err != 0) {
    return Error{"The temporary file " + path.filename().string() +
                 " could not be made new in the backups folder: " + std::strerror(err)};
  }
  ::close(fd);
  return Status::Ok();
}

}  // namespace qs::backup
