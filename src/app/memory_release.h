// Handing freed heap memory back to the system after a large message: the
// allocator otherwise keeps the pages of a 10 MB call for the rest of the
// process's life.
//
// Thread safety: may be called from any thread.
#pragma once

#include <cstddef>

namespace qs::app {

// A message at least this large is worth a release afterwards.
inline constexpr std::size_t kLargeMessageBytes = std::size_t{1} << 20;

// Makes the allocator map every block of kLargeMessageBytes or more on its
// own and hand it back when freed. By default the first such block freed
// raises its threshold, and later message buffers stay pooled. Call once at
// start, before other threads exist.
void map_large_blocks_apart();

// Returns the allocator's free pages to the system where the C library can
// (glibc); elsewhere does nothing.
void release_freed_memory();

}  // namespace qs::app
