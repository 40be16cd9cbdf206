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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Which orders may have a number that matches the LIKE pattern "%" +
// `search` + "%". Every order whose number matches is among them; a search
// rechecks each with its own condition.
struct OrderNumberCandidates {
  // An FTS5 query naming the orders whose number of three characters or
  // more may match; nothing when no such number can.
  std::optional<std::string> query;
  // The orders whose number is shorter than three characters: the index
  // holds no run of them. Empty when a match needs three characters.
  std::vector<int64_t> short_numbered;
};

// `ids` as a JSON array: the form in which a statement takes a list of ids,
// "... IN (SELECT value FROM json_each(?))".
std::string json_id_array(const std::vector<int64_t>& ids);

// The candidates of a search: for a text with three characters in a row
// between wildcards, order_search_query's runs; for one or two ASCII
// characters without wildcards, every run in the index's vocabulary that
// holds the text (folded as the index folds) and the orders whose number is
// too short for a run. Nothing when the index cannot narrow the search:
// any other text, or more runs or short numbers than a narrowing is worth.
// Needs the connection's own view of the index's vocabulary, which it makes
// in the temporary schema on first use. Returns SQLite's text on failure.
Result<std::optional<OrderNumberCandidates>> order_number_candidates(const Connection& conn,
                                                                     std::string_view search);

}  // namespace qs::db
