/*
 * Replaces the global operator new and delete so that the bytes a program holds can be measured
 * while it runs. The forms of new defined here go through counted, which stores the size, adds it
 * to the live total and raises the peak. The forms of delete go through uncounted, which reads
 * that size back and subtracts it, so a block from one must be freed by the other.
 */
#include "answer_memory/heap_count.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qs::testing {
namespace {

std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

// Each block carries its size in front of it, so that every form of delete
// can count it off.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  const int64_t now = live += static_cast<int64_t>(size);
  int64_t seen = peak.load();
  // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
  // has recorded one at least as high.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  // Stepping over a whole alignment unit keeps the result as aligned as malloc's own. A request
  // for 100 bytes counts as 100, without the header.
  return static_cast<char*>(block) + kHeader;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  live -= static_cast<int64_t>(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

int64_t heap_live_bytes() { return live; }
int64_t heap_peak_bytes() { return peak; }
void reset_heap_peak() { peak = live.load(); }

}  // namespace qs::testing

void* operator new(std::size_t size) {
  if (void* p = qs::testing::counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return qs::testing::counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return qs::testing::counted(size);
}
void operator delete(void* p) noexcept { qs::testing::uncounted(p); }
void operator delete[](void* p) noexcept { qs::testing::uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { qs::testing::uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { qs::testing::uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qs::testing::uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qs::testing::uncounted(p); }
