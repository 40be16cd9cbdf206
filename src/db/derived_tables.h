// The tables whose rows are worked out from the shop's own rows and kept by
// triggers: the maintained figures (maintained_figures.h) and the trigram
// indexes of the order numbers, customer names and payment references
// (order_search_index.h). Their rows are never taken
// from elsewhere (a restored file, say): they are counted again from the
// rows they describe. A derived table added later is added here, in both
// functions, and every such rebuild covers it.
//
// Every function runs on the caller's connection inside whatever
// transaction it holds.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// The names of every derived table.
std::vector<std::string> derived_table_names();

// The tables whose rows are the shop's own, by name: every table of the main
// database but SQLite's and the derived ones. Returns SQLite's text on
// failure.
Result<std::vector<std::string>> shop_table_names(const Connection& conn);

// The derived tables whose rows equal a fill from the rows they describe:
// the trigram tables, told by a keyed digest (search_index_equals_fill),
// which costs a tenth of the fill of a large one. The figures are never
// listed: counting them costs little more than telling. Only reads, so it
// may run on a connection of its own. Returns SQLite's text on failure.
Result<std::vector<std::string>> derived_tables_equal_to_fill(Connection& conn);

// Makes every derived table and its triggers anew where they are missing or
// older, and fills each from the rows it describes, but those in `kept`
// (known to hold their fill's rows, or filled already), which are left as
// they are; the figure tables are left only when `kept` names them all.
// Returns SQLite's text on failure.
Status rebuild_derived_tables(Connection& conn, const std::vector<std::string>& kept = {});

}  // namespace qs::db
