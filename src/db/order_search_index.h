// An index of the runs of three characters in the order numbers, so that an
// orders search for a text that few orders hold finds them without reading
// every order. It is a plain table, order_number_trigrams (trigram,
// order_id), kept by triggers in the transaction of every statement that
// inserts, deletes or renumbers an order. Each new order adds its ten or so
// rows to the ends of their runs' ranges, so a commit writes about the same
// few pages every time; a full-text index instead merges its segments now
// and then inside the commit that fills one, and one create_order in a few
// thousand then wrote hundreds of pages and took 50-100 ms at a million
// orders.
//
// A trigram is folded with SQLite's lower(), which folds the ASCII letters
// as LIKE does and no other. A number shorter than three characters, or
// longer than the triggers take apart, is listed under the empty trigram,
// so that every search considers it.
//
// The index only narrows: an order it names may still not match a LIKE
// pattern (it knows nothing of the order of the runs), so a search rechecks
// every order it names with the search's own condition. Every order that
// matches is among those it names.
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

// The index's tables: one.
inline constexpr int kOrderSearchTableCount = 1;
inline constexpr const char* kOrderSearchTable = "order_number_trigrams";

// The full-text index an earlier build kept in the index's place: its
// triggers and its table, whose own tables go with it.
std::vector<std::string> retired_order_search_objects();

// Creates the index's table and triggers where missing, and drops the
// full-text index an earlier build kept in their place.
Status create_order_search_index(Connection& conn);

// Fills the index again from every order: one pass over the order numbers.
Status rebuild_order_search_index(Connection& conn);

// The ids, ascending, of every order whose number may match the LIKE
// pattern "%" + `search` + "%" (`%` and `_` in `search` being its
// wildcards), when they are at most `most`. Nothing when there are more, or
// when the index cannot narrow the search: no character between its
// wildcards, a NUL, text that is not UTF-8.
Result<std::optional<std::vector<int64_t>>> order_search_candidates(const Connection& conn,
                                                                    std::string_view search,
                                                                    int64_t most);

// Appends the ids (column 0) `stmt` answers to `ids` while they number at
// most `most`; false, with `ids` at `most`, when there were more. Returns
// SQLite's or the strict reader's text on failure.
Result<bool> append_ids(Statement& stmt, std::vector<int64_t>& ids, int64_t most);

// `ids` in ascending order without repeats.
std::vector<int64_t> ascending(std::vector<int64_t> ids);

// `ids` as a JSON array: the form in which a statement takes a list of ids,
// "... IN (SELECT value FROM json_each(?))".
std::string json_id_array(const std::vector<int64_t>& ids);

// How many rows the index holds that a fill from the orders would not, plus
// how many it lacks: 0 when it is whole and right.
Result<int64_t> order_search_index_differences(Connection& conn);

}  // namespace qs::db
