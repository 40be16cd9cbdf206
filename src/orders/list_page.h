// The window of a list that a screen fetches one page at a time.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

#include "core/result.h"

namespace qs::orders {

// The most rows one page may hold: a screen asks for what it shows and a
// little more, and the bound keeps one call from building the whole list.
inline constexpr int64_t kMaxPageRows = 1000;

// Ok for a limit from 1 to kMaxPageRows and an offset of 0 or more; else
// "Page limit must be from 1 to 1000" or "Page offset must not be negative".
Status check_page_window(int64_t limit, int64_t offset);

}  // namespace qs::orders
