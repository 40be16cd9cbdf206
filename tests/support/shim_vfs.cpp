/*
 * Wraps the VFS that was the default before it in one that tests can influence. The constructor
 * copies the real VFS's table and swaps in shim_open, which opens the real file in the space
 * behind a ShimFile and gives SQLite kShimMethods to call. From then on each call on the file
 * passes through a shim method to the real one. Writes, truncations and WAL-index locks also
 * consult the hooks, and the size kept in each ShimFile tells growth from overwriting.
 */
#include "support/shim_vfs.h"

#include <algorithm>

namespace qs::testing {
namespace {

// The VFS that was the default before any shim registered: every shim's
// files are its files.
sqlite3_vfs* real_vfs() {
  // Looked up once, at the first call, which the constructor makes before it registers anything. A
  // later lookup could find a shim registered as default, and shim_open would then call itself.
  static sqlite3_vfs* const real = sqlite3_vfs_find(nullptr);
  return real;
}

// Our file, followed in the same allocation by the real VFS's file.
struct ShimFile {
  // Must stay the first member: SQLite passes a pointer to it, and shim_of casts that back to the
  // whole ShimFile.
  sqlite3_file base;
  sqlite3_file* real;
  // In bytes: the file's length at opening, then moved by each successful write or truncation
  // through this file.
  sqlite3_int64 size;
  // Points into the ShimVfs object, which must therefore outlive its open files.
  const ShimHooks* hooks;
};

ShimFile* shim_of(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }
sqlite3_file* real_of(sqlite3_file* f) { return shim_of(f)->real; }

int shim_close(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xClose(real);
}
int shim_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xRead(real, buf, amount, offset);
}
int shim_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  ShimFile* shim = shim_of(f);
  const sqlite3_int64 end = offset + amount;
  // With size 4096, writing 4096 bytes at offset 4096 gives end 8192 and asks for a growth of
  // 4096; the same write at offset 0 asks nothing. A refusal returns before the real file is
  // touched.
  if (end > shim->size && shim->hooks->grow != nullptr) {
    if (const int refused = shim->hooks->grow(end - shim->size); refused != SQLITE_OK) {
      return refused;
    }
  }
  const int rc = shim->real->pMethods->xWrite(shim->real, buf, amount, offset);
  // The larger value is kept because a write inside the file does not shorten it. After a failed
  // write the size stays, so a retry asks for the same growth.
  if (rc == SQLITE_OK) shim->size = std::max(shim->size, end);
  return rc;
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) {
  ShimFile* shim = shim_of(f);
  const int rc = shim->real->pMethods->xTruncate(shim->real, size);
  // Cutting 8192 bytes to 4096 reports 4096 freed, and only once the real truncation has
  // succeeded.
  if (rc == SQLITE_OK && size < shim->size) {
    if (shim->hooks->shrink != nullptr) shim->hooks->shrink(shim->size - size);
    shim->size = size;
  }
  return rc;
}
int shim_sync(sqlite3_file* f, int flags) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xSync(real, flags);
}
int shim_file_size(sqlite3_file* f, sqlite3_int64* size) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFileSize(real, size);
}
int shim_lock(sqlite3_file* f, int level) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xLock(real, level);
}
int shim_unlock(sqlite3_file* f, int level) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xUnlock(real, level);
}
int shim_check_reserved(sqlite3_file* f, int* out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xCheckReservedLock(real, out);
}
int shim_file_control(sqlite3_file* f, int op, void* arg) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFileControl(real, op, arg);
}
int shim_sector_size(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xSectorSize(real);
}
int shim_device(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xDeviceCharacteristics(real);
}
int shim_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmMap(real, page, size, extend, out);
}
int shim_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  ShimFile* shim = shim_of(f);
  // Exclusive locks and unlocks carry other flags and pass straight on. The hook runs before the
  // real lock, so a hook that waits does so without holding it.
  if (flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED) && shim->hooks->before_read_lock != nullptr) {
    shim->hooks->before_read_lock();
  }
  return shim->real->pMethods->xShmLock(shim->real, offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  real->pMethods->xShmBarrier(real);
}
int shim_shm_unmap(sqlite3_file* f, int delete_flag) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmUnmap(real, delete_flag);
}
int shim_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFetch(real, offset, amount, out);
}
int shim_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xUnfetch(real, offset, page);
}

// The leading 3 is the interface version; it lets SQLite use the shared-memory methods that WAL
// needs and the fetch pair. The entries must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kShimMethods = {
    3,
    shim_close,
    shim_read,
    shim_write,
    shim_truncate,
    shim_sync,
    shim_file_size,
    shim_lock,
    shim_unlock,
    shim_check_reserved,
    shim_file_control,
    shim_sector_size,
    shim_device,
    shim_shm_map,
    shim_shm_lock,
    shim_shm_barrier,
    shim_shm_unmap,
    shim_fetch,
    shim_unfetch,
};

int shim_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  ShimFile* shim = shim_of(f);
  // A null method table tells SQLite there is nothing to close, so it is set before a failed open
  // can return.
  shim->base.pMethods = nullptr;
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->size = 0;
  shim->hooks = static_cast<const ShimHooks*>(vfs->pAppData);
  // SQLite passes a null name for temporary files, which the hook is not told about.
  if (shim->hooks->opening != nullptr && name != nullptr) shim->hooks->opening(name);
  sqlite3_vfs* real = real_vfs();
  const int rc = real->xOpen(real, name, shim->real, flags, out_flags);
  if (rc != SQLITE_OK || shim->real->pMethods == nullptr) return rc;
  // Starts the count at the existing length, so the first write to an old file counts only what
  // goes beyond its end.
  shim->real->pMethods->xFileSize(shim->real, &shim->size);
  shim->base.pMethods = &kShimMethods;
  return SQLITE_OK;
}

}  // namespace

ShimVfs::ShimVfs(const char* name, ShimHooks hooks, bool as_default) : hooks_(hooks) {
  // Every method but opening is the real VFS's own.
  sqlite3_vfs* real = real_vfs();
  vfs_ = *real;
  vfs_.pNext = nullptr;
  vfs_.zName = name;
  // SQLite allocates this many bytes per file: the ShimFile and, right behind it, the real file
  // that shim_open places at shim + 1.
  vfs_.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
  vfs_.pAppData = &hooks_;
  vfs_.xOpen = shim_open;
  sqlite3_vfs_register(&vfs_, as_default ? 1 : 0);
}

// SQLite's list holds the address of vfs_, so the entry has to go before the member does.
ShimVfs::~ShimVfs() { sqlite3_vfs_unregister(&vfs_); }

}  // namespace qs::testing
