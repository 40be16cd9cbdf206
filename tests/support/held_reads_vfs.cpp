/*
 * Parks reading threads on a condition variable inside the shim's before_read_lock hook. The flag
 * and the waiter count sit at file scope under one mutex, and the same variable wakes both parked
 * readers and a test blocked in waiting().
 */
#include "support/held_reads_vfs.h"

#include <condition_variable>
#include <mutex>

#include "support/patience.h"

namespace qs::testing {
namespace {

std::mutex g_mu;
std::condition_variable g_changed;
bool g_held = false;
int g_waiting = 0;

void wait_while_held() {
  std::unique_lock<std::mutex> lock(g_mu);
  if (!g_held) return;
  ++g_waiting;
  // Announces the raised count to waiting(); the wait below then gives up the mutex.
  g_changed.notify_all();
  g_changed.wait(lock, [] { return !g_held; });
  --g_waiting;
}

}  // namespace

HeldReadsVfs::HeldReadsVfs()
    : shim_("qs_held_reads", ShimHooks{.before_read_lock = wait_while_held}, /*as_default=*/true) {}

HeldReadsVfs::~HeldReadsVfs() { release(); }

void HeldReadsVfs::hold() {
  const std::lock_guard<std::mutex> lock(g_mu);
  g_held = true;
}

void HeldReadsVfs::release() {
  {
    const std::lock_guard<std::mutex> lock(g_mu);
    g_held = false;
  }
  g_changed.notify_all();
}

bool HeldReadsVfs::waiting(int n) {
  std::unique_lock<std::mutex> lock(g_mu);
  return g_changed.wait_for(lock, kPatience, [n] { return g_waiting >= n; });
}

}  // namespace qs::testing
