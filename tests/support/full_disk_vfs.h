// A disk that fills up, for tests: a SQLite VFS over the default one whose
// files may grow only by the bytes left free. A write that would grow a file
// past them fails with SQLITE_FULL, as on a full disk (or with another
// code the test asks for, such as an I/O error); rewriting bytes a
// file already has always works, and a truncation frees what it cuts off.
//
// Open a database through it with the URI uri(path). Thread safety: the
// free-byte count is atomic; arm and disarm between statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "support/shim_vfs.h"

namespace qs::testing {

class FullDiskVfs {
 public:
  static constexpr const char* kName = "qs_full_disk";

  // Registers the VFS (not as the default); unlimited until armed.
  FullDiskVfs();
  ~FullDiskVfs();
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  // From now on the files opened through the VFS may grow by `free_bytes`;
  // a write past them fails with `code`.
  void arm(int64_t free_bytes, int code = SQLITE_FULL);
  // Unlimited again.
  void disarm();

  // "file:<path>?vfs=qs_full_disk".
  static std::string uri(const std::string& path);

 private:
  ShimVfs shim_;
};

}  // namespace qs::testing
