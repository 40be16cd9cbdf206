// A trigram index of the order numbers, so that an orders search for a text
// that few orders hold finds them without reading every order. It is an
// FTS5 table over orders.order_number (the orders table keeps the text; the
// index keeps only which orders hold each run of three characters, folded
// to one case), kept by triggers in the transaction of every statement that
// inserts, deletes or renumbers an order.
//
// The index only narrows: an order it names may still not match a LIKE
// pattern (its case folding reaches beyond ASCII, and it knows nothing of
// the order of the runs), so a search rechecks every order it names with
// the search's own condition. Every order that matches is among those it
// names.
//
// Every function runs on the caller's connection inside whatever
// transaction it holds and answers SQLite's text on failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// The index's table and the shadow tables SQLite keeps for it.
inline constexpr int kOrderSearchTableCount = 4;

// Creates the index and its triggers where missing.
Status create_order_search_index(Connection& conn);

// Fills the index again from every order. Run by the schema step that adds
// it; one pass over the order numbers.
Status rebuild_order_search_index(Connection& conn);

// The FTS5 query that names every order whose number matches the LIKE
// pattern "%" + `search` + "%" (`%` and `_` in `search` being its
// wildcards): the three-character runs of the text between its wildcards.
// Nothing when the text holds no three characters in a row between
// wildcards, holds a NUL or is not UTF-8: the index cannot narrow such a
// search.
std::optional<std::string> order_search_query(std::string_view search);

}  // namespace qs::db
