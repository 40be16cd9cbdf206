// The one reading of a date or a time written in another form than the
// stored ones (stored_values.h): another program, the described program's
// commands (which store a date as they are sent it) or an earlier build may
// have written "2026-3-5" or "2026-03-05T14:20:30+04:00", each of which can
// mean only one day or one instant, and is then stored in the program's own
// form. A text that could mean more than one thing ("05/03/2026", a time
// without its date) or nothing ("soon") has no reading.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

// The stored date (YYYY-MM-DD) that `text` writes as year, month and day, in
// that order: a four-digit year, a month and a day of one or two digits,
// separated by "-", "/" or "." (the same twice), with blanks around it
// allowed. Nothing when it is no such calendar date from 1900 to 9999.
std::optional<std::string> stored_date_reading(std::string_view text);

// The stored timestamp (YYYY-MM-DDTHH:MM:SS, a fraction of 3, 6 or 9
// digits, +00:00) of the instant `text` writes: a date as
// stored_date_reading reads it with "-" between its parts, "T" or a blank,
// hours and minutes of one or two digits (":" between them), optional
// seconds with an optional fraction of up to 9 digits (after "." or ","),
// and an optional offset: "Z", or +HH:MM, +HHMM or +HH (or "-"). A time
// without an offset is read as UTC, as SQLite reads it and as the program
// stores every time. The fraction keeps its digits, padded with zeros to 3,
// 6 or 9. Nothing when it is no such time, or its instant in UTC lies
// outside the years 1900 to 9999.
std::optional<std::string> stored_timestamp_reading(std::string_view text);

}  // namespace qs
