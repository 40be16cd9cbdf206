// Indexes of the runs of three characters in the order numbers, the
// customer names and the payment references, so that a search for a text
// that few rows hold finds them without reading every row. Each is a plain
// table (order_number_trigrams (trigram, order_id), customer_name_trigrams
// (trigram, customer_id), payment_reference_trigrams (trigram, payment_id)),
// kept by triggers in the transaction of every statement that inserts,
// deletes or changes a row's text. Each new row adds its ten or so rows to
// the ends of their runs' ranges, so a commit writes about the same few
// pages every time; a full-text index instead merges its segments now and
// then inside the commit that fills one, and one create_order in a few
// thousand then wrote hundreds of pages and took 50-100 ms at a million
// orders.
//
// A trigram is folded with SQLite's lower(), which folds the ASCII letters
// as LIKE does and no other. A text shorter than three characters, or
// longer than the triggers take apart, is listed under the empty trigram,
// so that every search considers it; an empty name or reference, which no
// search the index narrows can match, and a NULL are not listed.
//
// An index only narrows: a row it names may still not match a LIKE pattern
// (it knows nothing of the order of the runs), so a search rechecks every
// row it names with the search's own condition. Every row that matches is
// among those it names.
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

// The indexes' tables: one per searched text.
inline constexpr int kSearchIndexTableCount = 3;

// The full-text index an earlier build kept in the order numbers' index's
// place: its triggers and its table, whose own tables go with it.
std::vector<std::string> retired_order_search_objects();

enum class SearchedText { kOrderNumbers, kCustomerNames, kPaymentReferences };

// Creates every index's table and triggers where missing, and drops the
// full-text index an earlier build kept in their place.
Status create_order_search_index(Connection& conn);

// Fills one index again from every row: one pass over its texts.
// rebuild_order_search_index is the order numbers'.
Status rebuild_search_index(Connection& conn, SearchedText text);
Status rebuild_order_search_index(Connection& conn);

// Whether one index holds exactly the rows a fill from its rows would, told
// by a keyed digest of each (row_set_digest.h): one pass over each, no sort.
// Returns SQLite's text on failure.
Result<bool> search_index_equals_fill(Connection& conn, SearchedText text);

// The ids, ascending, of every row whose text may match the LIKE pattern
// "%" + `search` + "%" (`%` and `_` in `search` being its wildcards), when
// they are at most `most`. Nothing when there are more, or when the index
// cannot narrow the search: no character between its wildcards, a NUL,
// text that is not UTF-8. order_search_candidates is the order numbers'.
Result<std::optional<std::vector<int64_t>>> search_candidates(const Connection& conn,
                                                              SearchedText text,
                                                              std::string_view search,
                                                              int64_t most);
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

// How many rows an index holds that a fill from its rows would not, plus
// how many it lacks: 0 when it is whole and right.
// order_search_index_differences is the order numbers'.
Result<int64_t> search_index_differences(const Connection& conn, SearchedText text);
Result<int64_t> order_search_index_differences(Connection& conn);

}  // namespace qs::db
