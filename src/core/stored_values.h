// The domains of the amounts, dates, timestamps, ids and counters a shop
// stores, held by the commands that enter them and by the restore alike, so
// that no sum, difference or date function the program runs over a shop's
// rows leaves its range, timestamps sort by their text as by their time,
// and every id reaches the page as the number it is.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {

// The largest magnitude of any stored amount (minor units), rate (basis
// points) or quantity. One value stays far inside 64 bits, but a sum of
// many does not: with mixed signs the difference of two sums
// (grand_total - amount_paid) leaves 64 bits at about 4.6 million rows, so
// the sums are bounded too (kMaxStoredSum).
inline constexpr int64_t kMaxStoredAmount = 1'000'000'000'000;

// The largest sum of the magnitudes of one table's amounts, over all its
// rows and amount columns. Six tables hold amounts, so any sum or
// difference of sums the program forms over a shop's amounts stays within
// 6 * 10^18, inside 64 bits (9.22 * 10^18).
inline constexpr int64_t kMaxStoredSum = 1'000'000'000'000'000'000;

// The largest magnitude of an id or counter, one bound for every way a
// value comes in: the commands and imports that add rows (every insert,
// db/database.h) and draw numbers (db/sequences.h), the backup and the
// restore. 10^15 stays well inside what the page's JavaScript holds exactly
// (2^53 - 1): an id past that reaches the page as another number, and the
// next call names another row.
inline constexpr int64_t kMaxStoredId = 1'000'000'000'000'000;

// The first and last year of a stored date or timestamp.
inline constexpr int kFirstStoredYear = 1900;
inline constexpr int kLastStoredYear = 9999;

// Whether |value| <= kMaxStoredAmount.
bool is_stored_amount(int64_t value);

// Whether |value| <= kMaxStoredId.
bool is_stored_id(int64_t value);

// Whether `text` is a calendar date "YYYY-MM-DD" (the form the program
// writes: local_date, clock.h) from kFirstStoredYear to kLastStoredYear.
bool is_stored_date(std::string_view text);

// Whether `text` is a timestamp in one of the two forms the program writes:
// RFC 3339 in UTC as format_rfc3339_utc (clock.h) writes it,
// "YYYY-MM-DDTHH:MM:SS+00:00" with an optional fraction of 3, 6 or 9
// digits after the seconds, or SQLite's datetime('now') text
// "YYYY-MM-DD HH:MM:SS" (the first-run set-up's rows); its date a stored
// date, hours 00-23, minutes and seconds 00-59.
bool is_stored_timestamp(std::string_view text);

// "<value> is beyond the bound of -1000000000000 to 1000000000000".
std::string amount_beyond_bound(int64_t value);

// "<value> is beyond the bound of ids and counters, -1000000000000000 to
// 1000000000000000".
std::string id_beyond_bound(int64_t value);

// What the owner of a shop whose ids or numbers have reached the bound can
// do: only a file brought in (a restore, an earlier build's file) gets there.
inline constexpr const char* kBoundReachedWayForward =
    "Nothing was saved. Restore a backup of the shop made before its ids and numbers came this "
    "close to the bound.";

// "The ids of table "<table>" are used up: the next one would be <id>, and
// ids go up to 1000000000000000 only. " + kBoundReachedWayForward.
std::string ids_used_up(std::string_view table, int64_t id);

// "its amounts add up to <sum> (as magnitudes), beyond the bound of
// 1000000000000000000 for one table" (`sum` a whole number).
std::string sum_beyond_bound(std::string_view sum);

// "<text> is not a date from 1900-01-01 to 9999-12-31 written YYYY-MM-DD"
// (`text` quoted when it is short, valid UTF-8, else "a text").
std::string not_a_stored_date(std::string_view text);

// "<text> is not a time from 1900-01-01 to 9999-12-31 written
// YYYY-MM-DDTHH:MM:SS+00:00 or YYYY-MM-DD HH:MM:SS" (`text` shown as by
// not_a_stored_date).
std::string not_a_stored_timestamp(std::string_view text);

// Fails with kValueRefusedPrefix + "table "<table>", column "<column>": " +
// amount_beyond_bound(value) when `value` is not a stored amount.
inline constexpr const char* kValueRefusedPrefix = "This value cannot be stored: ";
Status check_stored_amount(std::string_view table, std::string_view column, int64_t value);

// Fails with kValueRefusedPrefix + "table "<table>", column "<column>": " +
// not_a_stored_date(text) when `text` is not a stored date.
Status check_stored_date(std::string_view table, std::string_view column, std::string_view text);

}  // namespace qs
