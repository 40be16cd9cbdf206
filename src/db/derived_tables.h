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

// Whether the derived table `table` holds exactly the rows of its fill: a
// trigram table, told by a keyed digest (search_index_equals_fill), which
// costs a tenth of the fill of a large one, or a figure table
// (figure_table_equals_count, whose verdict stands only where every figure
// table agrees). Only reads, so each table may be told on a connection of
// its own. Returns SQLite's text on failure.
Result<bool> derived_table_equals_fill(Connection& conn, const std::string& table);

// Makes every derived table and its triggers anew where they are missing or
// older, and fills each from the rows it describes, but those in `kept`
// (known to hold their fill's rows, or filled already), which are left as
// they are; the figure tables are left only when `kept` names them all.
// Returns SQLite's text on failure.
Status rebuild_derived_tables(Connection& conn, const std::vector<std::string>& kept = {});

}  // namespace qs::db
