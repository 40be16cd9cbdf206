// The customer CSV import: a customer per new mobile number, an update of
// the customer that already has the number otherwise.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/import_summary.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::customers {

inline constexpr const char* kCustomerColumnsText =
    "CSV must contain a 'Name' column and a 'Mobile' column.";

// Imports `csv` (header: name or customer name, mobile or phone; optional
// alternate mobile, email, address, area, type or customer type, opening
// balance) inside the caller's transaction, each record under a savepoint of
// its own: a record whose database work fails is undone alone, reported as
// "Row n: Error — " and the database's text, and the import goes on. A
// record without a name or a mobile is skipped ("Row n: Skipped — name or
// mobile empty"). A record that cannot be used writes nothing and is
// reported as "Row n: Error — " and why: the CSV reader cannot read it (an
// unclosed quote, text after a closing quote, invalid UTF-8, a line break
// in any cell but the address: see cell_over_lines; text in a cell past the
// header's columns: see cell_past_header), its name is longer than
// kMaxImportedNameChars, or its opening balance cell is not an amount in
// one of the forms of parse_amount_cents. n is the record's place among the
// records plus 1 (the header is row 1).
//
// A new customer with a non-zero opening balance gets an OPENING_BALANCE
// transaction made by `operator_id`; an existing one (same mobile, not the
// walk-in customer) gets its name, email, address, area and type replaced,
// and its alternate mobile when the table has that column.
// Fails with kCustomerColumnsText, or the reader's text for an unreadable
// header, before writing anything. Stops at once, for the caller to roll
// back all, with kImportDiskFullText when the disk is full, and with the
// ImportUnit text when SQLite ended the caller's transaction: no record then
// runs outside it.
Result<ImportSummary> import_customers_csv(db::Connection& conn, std::string_view csv,
                                           int64_t operator_id);

}  // namespace qs::customers
