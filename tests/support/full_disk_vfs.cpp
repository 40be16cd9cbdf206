#include "support/full_disk_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace qs::testing {
namespace {

constexpr int64_t kUnlimited = -1;
std::atomic<int64_t> g_free_bytes{kUnlimited};
std::atomic<int> g_code{SQLITE_FULL};

sqlite3_vfs* real_vfs() { return static_cast<sqlite3_vfs*>(sqlite3_vfs_find(nullptr)); }

// Our file, followed in the same allocation by the real VFS's file.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
  sqlite3_int64 size;
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// Takes `growth` bytes from the free ones; false when there are not enough.
bool take_room(int64_t growth) {
  int64_t free_now = g_free_bytes.load();
  for (;;) {
    if (free_now == kUnlimited) return true;
    if (growth > free_now) return false;
    if (g_free_bytes.compare_exchange_weak(free_now, free_now - growth)) return true;
  }
}

void give_room(int64_t bytes) {
  int64_t free_now = g_free_bytes.load();
  while (free_now != kUnlimited &&
         !g_free_bytes.compare_exchange_weak(free_now, free_now + bytes)) {
  }
}

int shim_close(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xClose(real);
}
int shim_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xRead(real, buf, amount, offset);
}
int shim_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  const sqlite3_int64 end = offset + amount;
  if (end > shim->size && !take_room(end - shim->size)) return g_code.load();
  const int rc = shim->real->pMethods->xWrite(shim->real, buf, amount, offset);
  if (rc == SQLITE_OK) shim->size = std::max(shim->size, end);
  return rc;
}
int shim_truncate(sqlite3_file* f, sqlite3_int64 size) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  const int rc = shim->real->pMethods->xTruncate(shim->real, size);
  if (rc == SQLITE_OK && size < shim->size) {
    give_room(shim->size - size);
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
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmLock(real, offset, n, flags);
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

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  shim->base.pMethods = nullptr;
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->size = 0;
  sqlite3_vfs* real = real_vfs();
  const int rc = real->xOpen(real, name, shim->real, flags, out_flags);
  if (rc != SQLITE_OK || shim->real->pMethods == nullptr) return rc;
  shim->real->pMethods->xFileSize(shim->real, &shim->size);
  shim->base.pMethods = &kShimMethods;
  return SQLITE_OK;
}

// Every method but opening is the real VFS's own.
sqlite3_vfs g_vfs;

}  // namespace

FullDiskVfs::FullDiskVfs() {
  sqlite3_vfs* real = real_vfs();
  g_vfs = *real;
  g_vfs.pNext = nullptr;
  g_vfs.zName = kName;
  g_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
  g_vfs.xOpen = shim_open;
  sqlite3_vfs_register(&g_vfs, 0);
  disarm();
}

FullDiskVfs::~FullDiskVfs() {
  disarm();
  sqlite3_vfs_unregister(&g_vfs);
}

void FullDiskVfs::arm(int64_t free_bytes, int code) {
  g_code = code;
  g_free_bytes = free_bytes;
}

void FullDiskVfs::disarm() { g_free_bytes = kUnlimited; }

std::string FullDiskVfs::uri(const std::string& path) { return "file:" + path + "?vfs=" + kName; }

}  // namespace qs::testing
