// Named number sequences ("ORDER", "CUSTOMER") behind document numbers such
// as "ORD-000001" and "CUST-000001". (The room left in the ids of the
// tables is held at every insert: db/database.h.)
//
// Thread safety: as for the Connection passed in.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// The column whose values each sequence numbers: its prefix followed by the
// counter's digits.
struct NumberedColumn {
  std::string_view sequence_key;
  std::string_view table;
  std::string_view column;
};
inline constexpr std::array<NumberedColumn, 2> kNumberedColumns = {{
    {"ORDER", "orders", "order_number"},
    {"CUSTOMER", "customers", "customer_code"},
}};

// The highest number below the bound of ids (kMaxStoredId,
// core/stored_values.h) in use under the prefix of `numbered`'s sequence in
// its column (its prefix followed by digits only), 0 when none. A number at
// the bound or past it is one the sequence never gives, so it never meets a
// new one. The database's text on failure.
Result<int64_t> highest_number_in_use(const Connection& conn, const NumberedColumn& numbered);

// Advances the sequence `key` by one and returns its prefix followed by the
// new counter, zero-padded on the left to the row's `pad_length` (a longer
// number is written whole). Must run inside the caller's open transaction:
// the UPDATE holds the write lock until the caller commits, so two terminals
// never draw one number, and a rollback gives the number back (asserted in
// debug builds).
//
// Fails with the database's text; "Query returned no rows" for an unknown
// key; a text naming the sequence when its stored width is outside 0..65535;
// "The number sequence "<key>" is used up: …" when its counter stands at
// kMaxStoredId (core/stored_values.h) or beyond, and "The number
// sequence "<key>" cannot give a number: …" when it holds no whole number.
Result<std::string> next_sequence_number(Connection& conn, std::string_view key);

}  // namespace qs::db
