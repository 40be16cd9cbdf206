// Local wall-clock texts of the backups: archive stamps and the scheduler's
// date and time of day.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <ctime>
#include <string>

#include "core/clock.h"

namespace qs::backup {

// The local calendar fields of `t`.
std::tm local_fields(SystemTime t);

// `t` in local time through strftime's `pattern` ("%Y%m%d_%H%M%S", "%H:%M").
std::string local_text(SystemTime t, const char* pattern);

}  // namespace qs::backup
