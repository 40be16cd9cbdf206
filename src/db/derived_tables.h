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

// What a rebuild does with rows a derived table already holds.
enum class HeldRows {
  kReplaced,  // always replaced by a fill
  // A trigram table whose rows equal a fill's (search_index_equals_fill) is
  // kept: telling costs a tenth of the fill of a large one. The figures are
  // counted again whatever they hold; that costs little more than telling.
  kKeptWhereEqual,
};

// Makes every derived table and its triggers anew where they are missing or
// older, and fills each from the rows it describes, as `held` says. Returns
// SQLite's text on failure.
Status rebuild_derived_tables(Connection& conn, HeldRows held = HeldRows::kReplaced);

}  // namespace qs::db
