/*
 * Keeps one count of free bytes at file scope, which the shim's grow hook spends and its shrink
 * hook refunds. Arming replaces the count, and both hooks leave it alone while it is kUnlimited.
 */
#include "support/full_disk_vfs.h"

#include <atomic>

namespace qs::testing {
namespace {

constexpr int64_t kUnlimited = -1;
std::atomic<int64_t> g_free_bytes{kUnlimited};
std::atomic<int> g_code{SQLITE_FULL};

// Takes `growth` bytes from the free ones: SQLITE_OK, or the armed code when
// there are not enough.
int take_room(int64_t growth) {
  // A failed exchange reloads free_now, so both checks run again on the fresh count. With 100
  // free, growing by 60 leaves 40; growing by 41 then fails and takes nothing.
  int64_t free_now = g_free_bytes.load();
  for (;;) {
    if (free_now == kUnlimited) return SQLITE_OK;
    if (growth > free_now) return g_code.load();
    if (g_free_bytes.compare_exchange_weak(free_now, free_now - growth)) return SQLITE_OK;
  }
}

void give_room(int64_t bytes) {
  int64_t free_now = g_free_bytes.load();
  while (free_now != kUnlimited &&
         !g_free_bytes.compare_exchange_weak(free_now, free_now + bytes)) {
  }
}

}  // namespace

FullDiskVfs::FullDiskVfs()
    : shim_(kName, ShimHooks{.grow = take_room, .shrink = give_room}, /*as_default=*/false) {
  disarm();
}

FullDiskVfs::~FullDiskVfs() { disarm(); }

void FullDiskVfs::arm(int64_t free_bytes, int code) {
  // Set before the count, so a write that meets the new limit also finds its code.
  g_code = code;
  g_free_bytes = free_bytes;
}

void FullDiskVfs::disarm() { g_free_bytes = kUnlimited; }

std::string FullDiskVfs::uri(const std::string& path) { return "file:" + path + "?vfs=" + kName; }

}  // namespace qs::testing
