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

// Makes every derived table and its triggers anew where they are missing or
// older, and fills each from the rows it describes. Returns SQLite's text on
// failure.
Status rebuild_derived_tables(Connection& conn);

}  // namespace qs::db
