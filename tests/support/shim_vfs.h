// A SQLite VFS for tests over the default one: its files hand every call to
// the default VFS's files, but for the few a test changes through hooks (a
// disk that fills up, reads that wait). Each test VFS registers one under
// its own name.
//
// Every database opened through a shim must be closed before the shim
// ends: its connection keeps using the VFS.
//
// Thread safety: the hooks are called from whichever thread uses a file;
// they must be safe for that.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace qs::testing {

struct ShimHooks {
  // A write about to grow a file by `growth` bytes: SQLITE_OK lets it go,
  // another code fails it with that code. Null: every write goes.
  int (*grow)(int64_t growth) = nullptr;
  // A truncation freed `bytes`.
  void (*shrink)(int64_t bytes) = nullptr;
  // A shared lock on the WAL index is about to be taken: every read
  // transaction of a WAL database takes one as it begins.
  void (*before_read_lock)() = nullptr;
  // A file is about to be opened by `name` (a database, its -wal or its
  // journal).
  void (*opening)(const char* name) = nullptr;
};

class ShimVfs {
 public:
  // Registers the VFS `name` (a text that outlives it) with `hooks`; as the
  // default VFS when `as_default`, so that databases opened meanwhile
  // without naming a VFS use it. Unregistered when destroyed.
  ShimVfs(const char* name, ShimHooks hooks, bool as_default);
  ~ShimVfs();
  ShimVfs(const ShimVfs&) = delete;
  ShimVfs& operator=(const ShimVfs&) = delete;

 private:
  sqlite3_vfs vfs_{};
  ShimHooks hooks_;
};

}  // namespace qs::testing
