// Counts the bytes this test program holds through operator new (every
// C++ container and string; SQLite's own pages, which it takes with malloc,
// are not counted): the live total and its peak since the last reset.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstdint>

namespace qs::testing {

int64_t heap_live_bytes();
int64_t heap_peak_bytes();
// The peak starts again from the live total.
void reset_heap_peak();

}  // namespace qs::testing
