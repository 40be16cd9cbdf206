// The price-matrix CSV import: one record per item (code, name, optional
// category), one column per service, each cell the item's price.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/import_summary.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::catalogue {

inline constexpr const char* kPricingColumnsText =
    "CSV must contain at least 'Item Code' and 'Item Name' columns.";

// Applies `csv` inside the caller's transaction, as one unit:
//   - every column other than the first code ("item code", "item_code",
//     "code"), name ("item name", "item_name", "name") and category
//     ("category") column names a service, found by name (A to Z folded) or
//     created;
//   - each record creates or updates the item of its code (A to Z folded):
//     name and category (found or created; empty: none; a record too short
//     for the column: "Others"; no category column: none);
//   - each non-empty service cell that reads as a price of 0 or more cents
//     (in one of the forms of parse_amount_cents) replaces that price;
//     empty cells change nothing, and a negative amount changes nothing
//     but is noted ("Row n: Price "-3" for "Wash" is below zero and was not
//     stored.") while the record's other prices stand.
// Records that cannot be read (a cell that spans lines included: see
// cell_over_lines; a cell with text past the header's columns, such as the
// "5" of an unquoted "12,5": see cell_past_header), that have a cell that is not an amount, or a
// code, name or category longer than kMaxImportedNameChars write nothing and are reported ("Row n:
// Failed to read record: ...", "Row n: Price ... is not an amount; ...", "Row n: Item name is
// longer than ..."); records without a code or a name are skipped ("Row n: Skipped due to empty
// code or name."). Writes one import_logs row by `operator_id`. Fails with kPricingColumnsText, the
// header's read error or a header longer than kMaxImportedNameChars before writing, and afterwards
// with kImportDiskFullText when the disk is full, the ImportUnit text when SQLite ended the
// caller's transaction, else the database's text (the caller rolls back all).
Result<ImportSummary> import_pricing_csv(db::Connection& conn, std::string_view csv,
                                         int64_t operator_id);

}  // namespace qs::catalogue
