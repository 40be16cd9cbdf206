/*
 * Wraps two glibc allocator controls; with another C library both functions do nothing.
 */
#include "app/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qs::app {

void map_large_blocks_apart() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeMessageBytes));
#endif
}

void release_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace qs::app
