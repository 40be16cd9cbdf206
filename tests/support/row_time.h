// The time a test stamps the rows it writes by hand with, as an SQL text
// literal: a timestamp in the form the program's clock writes
// (format_rfc3339_utc), since a restore refuses a file whose timestamp
// columns hold anything else.
#pragma once

#include <string>

namespace qs::testing {

inline const std::string kRowTime = "'2026-01-02T09:00:00+00:00'";

}  // namespace qs::testing
