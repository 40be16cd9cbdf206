#include "db/order_search_index.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "core/utf8.h"
#include "db/query_value.h"
#include "db/row_set_digest.h"

namespace qs::db {
namespace {

// The longest text the triggers take apart; a longer one (the program never
// makes an order number one) goes under the empty trigram with the short.
constexpr int kLongestCovered = 64;

// Where each index's texts live and how its rows name them.
struct IndexedText {
  std::string_view index;   // the trigram table
  std::string_view table;   // the rows whose text it holds
  std::string_view column;  // the text
  std::string_view id;      // the trigram table's column naming the row
  // Whether an empty text is left out: no search that the index narrows
  // (one with a character between its wildcards) matches it, and most
  // payments carry an empty reference.
  bool skips_empty = false;
};

constexpr IndexedText kIndexed[] = {
    {"order_number_trigrams", "orders", "order_number", "order_id"},
    {"customer_name_trigrams", "customers", "name", "customer_id", true},
    {"payment_reference_trigrams", "payments", "reference_number", "payment_id", true},
};
static_assert(std::size(kIndexed) == kSearchIndexTableCount);

const IndexedText& indexed(SearchedText text) { return kIndexed[static_cast<int>(text)]; }

// The positions a text's trigrams start at, as a table of one column
// (column1) of the numbers 1 to kLongestCovered - 2.
std::string listed_positions() {
  std::string positions;
  for (int p = 1; p <= kLongestCovered - 2; ++p) {
    positions += (p == 1 ? "(" : ", (") + std::to_string(p) + ")";
  }
  return "(VALUES " + positions + ")";
}

// The same positions as a temporary table keyed by them, which a fill of
// every row reads only up to each text's last position (a list is read
// whole for every row: ten times the work for names of twenty characters).
constexpr const char* kKeyedPositions = "temp.trigram_positions";

// kKeyedPositions for the life of the object.
class KeyedPositions {
 public:
  static Result<KeyedPositions> make(Connection& conn) {
    QS_TRY(execute_sql(conn, std::string("CREATE TEMP TABLE ") + kKeyedPositions +
                                 " (column1 INTEGER PRIMARY KEY)"));
    KeyedPositions made(conn);
    QS_TRY(execute_sql(conn, std::string("INSERT INTO ") + kKeyedPositions +
                                 " SELECT column1 FROM " + listed_positions()));
    return made;
  }
  KeyedPositions(KeyedPositions&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  KeyedPositions(const KeyedPositions&) = delete;
  KeyedPositions& operator=(const KeyedPositions&) = delete;
  KeyedPositions& operator=(KeyedPositions&&) = delete;
  ~KeyedPositions() {
    if (conn_ != nullptr) (void)execute_sql(*conn_, std::string("DROP TABLE ") + kKeyedPositions);
  }

 private:
  explicit KeyedPositions(Connection& conn) : conn_(&conn) {}
  Connection* conn_;
};

// The trigrams of `row`'s text as rows (trigram, id): one per position, or
// the empty trigram for a text the positions do not cover. A NULL text has
// none. `row` is "new" or "old" in a trigger, or "o" for every row;
// `positions` is listed_positions() or kKeyedPositions.
std::string trigrams_of(const IndexedText& t, std::string_view row,
                        const std::string& positions = listed_positions()) {
  const std::string r(row);
  const std::string text = r + "." + std::string(t.column);
  const std::string covered =
      "length(" + text + ") BETWEEN 3 AND " + std::to_string(kLongestCovered);
  const std::string uncovered =
      "NOT (" + covered + ")" + (t.skips_empty ? " AND length(" + text + ") > 0" : "");
  const std::string rows = r == "o" ? " FROM " + std::string(t.table) + " o" : "";
  return "SELECT lower(substr(" + text + ", p.column1, 3)) AS trigram, " + r + ".id AS " +
         std::string(t.id) + (rows.empty() ? " FROM" : rows + ",") + " " + positions + " p WHERE " +
         covered + " AND p.column1 <= length(" + text + ") - 2 UNION ALL SELECT '', " + r + ".id" +
         rows + " WHERE " + uncovered;
}

std::string insert_trigrams_of(const IndexedText& t, std::string_view row) {
  return "INSERT OR IGNORE INTO " + std::string(t.index) + " (trigram, " + std::string(t.id) +
         ") " + trigrams_of(t, row) + ";";
}

std::string delete_trigrams_of(const IndexedText& t, std::string_view row) {
  return "DELETE FROM " + std::string(t.index) + " WHERE " + std::string(t.id) + " = " +
         std::string(row) + ".id AND trigram IN (SELECT trigram FROM (" + trigrams_of(t, row) +
         "));";
}

// A search names at most this many trigrams: each one only narrows
// further, and a few already leave almost no order to recheck.
constexpr size_t kMaxTrigrams = 16;

// A search of one or two characters reads the index's distinct trigrams
// (about 1,100 at a million orders of the program's own numbering); past
// this many it walks the orders instead.
constexpr int kMostDistinctTrigrams = 5000;

// A run of characters between the search's wildcards, folded as lower()
// folds, with where each character starts in it.
struct Run {
  std::string text;
  std::vector<size_t> starts;
};

// The search's runs, or nothing when it holds a NUL or is not UTF-8.
std::optional<std::vector<Run>> runs_of(std::string_view search) {
  std::vector<Run> runs(1);
  size_t at = 0;
  while (at < search.size()) {
    const unsigned char lead = static_cast<unsigned char>(search[at]);
    if (lead == '\0') return std::nullopt;
    if (lead == '%' || lead == '_') {
      if (!runs.back().starts.empty()) runs.emplace_back();
      ++at;
      continue;
    }
    const size_t length = utf8_char_length(search.substr(at));
    if (length == 0) return std::nullopt;
    Run& run = runs.back();
    run.starts.push_back(run.text.size());
    for (char c : search.substr(at, length)) {
      run.text += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    at += length;
  }
  if (runs.back().starts.empty()) runs.pop_back();
  return runs;
}

// How many rows `trigram` names, counted up to `most` + 1.
Result<int64_t> rows_under(const Connection& conn, const IndexedText& t, const std::string& trigram,
                           int64_t most) {
  return query_int(
      conn,
      "SELECT COUNT(*) FROM (SELECT 1 FROM " + std::string(t.index) + " WHERE trigram = ? LIMIT ?)",
      trigram, most + 1);
}

// The trigram path: the rows under the two rarest of the runs' trigrams,
// and the uncovered ones.
Result<std::optional<std::vector<int64_t>>> by_trigrams(const Connection& conn,
                                                        const IndexedText& t,
                                                        const std::vector<Run>& runs,
                                                        int64_t most) {
  std::vector<std::pair<int64_t, std::string>> counted;
  for (const Run& run : runs) {
    for (size_t i = 0; i + 3 <= run.starts.size() && counted.size() < kMaxTrigrams; ++i) {
      const size_t end = i + 3 < run.starts.size() ? run.starts[i + 3] : run.text.size();
      std::string trigram = run.text.substr(run.starts[i], end - run.starts[i]);
      if (std::any_of(counted.begin(), counted.end(),
                      [&](const auto& c) { return c.second == trigram; })) {
        continue;
      }
      QS_ASSIGN_OR_RETURN(const int64_t count, rows_under(conn, t, trigram, most));
      counted.emplace_back(count, std::move(trigram));
    }
  }
  std::sort(counted.begin(), counted.end());
  if (counted.front().first > most) return std::optional<std::vector<int64_t>>();
  const std::string& second = counted.size() > 1 ? counted[1].second : counted[0].second;
  const std::string under =
      "SELECT " + std::string(t.id) + " FROM " + std::string(t.index) + " WHERE trigram = ";
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, under + "? INTERSECT " + under +
                                                              "? UNION " + under + "''"));
  QS_TRY(stmt.bind_all(counted[0].second, second));
  std::vector<int64_t> ids;
  QS_ASSIGN_OR_RETURN(const bool few, append_ids(stmt, ids, most));
  if (!few) return std::optional<std::vector<int64_t>>();
  return std::optional<std::vector<int64_t>>(ascending(std::move(ids)));
}

// The path of a run of one or two characters: the rows under every
// distinct trigram that holds it, and the uncovered ones.
Result<std::optional<std::vector<int64_t>>> by_distinct_trigrams(const Connection& conn,
                                                                 const IndexedText& t,
                                                                 const std::string& text,
                                                                 int64_t most) {
  QS_ASSIGN_OR_RETURN(auto next,
                      Statement::prepare(conn, "SELECT trigram FROM " + std::string(t.index) +
                                                   " WHERE trigram > ? ORDER BY "
                                                   "trigram LIMIT 1"));
  std::vector<std::string> holding = {""};
  std::string trigram;
  for (int seen = 0;; ++seen) {
    if (seen == kMostDistinctTrigrams) return std::optional<std::vector<int64_t>>();
    next.reset();
    QS_TRY(next.bind_all(trigram));
    QS_ASSIGN_OR_RETURN(const bool row, next.step());
    if (!row) break;
    QS_TRY(next.read_text(0, trigram));
    if (trigram.find(text) != std::string::npos) holding.push_back(trigram);
  }
  // An order under several of them is read once for each, so a search
  // near the bound may give way to the walk with fewer distinct orders.
  QS_ASSIGN_OR_RETURN(auto under,
                      Statement::prepare(conn, "SELECT " + std::string(t.id) + " FROM " +
                                                   std::string(t.index) + " WHERE trigram = ?"));
  std::vector<int64_t> ids;
  for (const std::string& t : holding) {
    under.reset();
    QS_TRY(under.bind_all(t));
    QS_ASSIGN_OR_RETURN(const bool few, append_ids(under, ids, most));
    if (!few) return std::optional<std::vector<int64_t>>();
  }
  return std::optional<std::vector<int64_t>>(ascending(std::move(ids)));
}

}  // namespace

std::vector<std::string> retired_order_search_objects() {
  return {"orders_search_insert", "orders_search_delete", "orders_search_update", "orders_search"};
}

Status create_order_search_index(Connection& conn) {
  // Triggers first, then the table; dropping it drops its own tables.
  for (const std::string& retired : retired_order_search_objects()) {
    const bool table = retired == "orders_search";
    QS_TRY(execute_sql(
        conn, std::string(table ? "DROP TABLE" : "DROP TRIGGER") + " IF EXISTS " + retired));
  }
  for (const IndexedText& t : kIndexed) {
    const std::string index(t.index);
    const std::string on = " ON " + std::string(t.table) + " BEGIN ";
    QS_TRY(execute_sql(conn, "CREATE TABLE IF NOT EXISTS " + index + " (trigram TEXT NOT NULL, " +
                                 std::string(t.id) + " INTEGER NOT NULL, PRIMARY KEY (trigram, " +
                                 std::string(t.id) + ")) WITHOUT ROWID"));
    QS_TRY(execute_sql(conn, "CREATE TRIGGER IF NOT EXISTS " + index + "_insert AFTER INSERT" + on +
                                 insert_trigrams_of(t, "new") + " END"));
    QS_TRY(execute_sql(conn, "CREATE TRIGGER IF NOT EXISTS " + index + "_delete AFTER DELETE" + on +
                                 delete_trigrams_of(t, "old") + " END"));
    QS_TRY(execute_sql(conn, "CREATE TRIGGER IF NOT EXISTS " + index +
                                 "_update AFTER UPDATE OF id, " + std::string(t.column) + on +
                                 delete_trigrams_of(t, "old") + " " + insert_trigrams_of(t, "new") +
                                 " END"));
  }
  return Status::Ok();
}

Status rebuild_search_index(Connection& conn, SearchedText text) {
  const IndexedText& t = indexed(text);
  QS_TRY(execute_sql(conn, "DELETE FROM " + std::string(t.index)));
  QS_ASSIGN_OR_RETURN(const KeyedPositions positions, KeyedPositions::make(conn));
  // In the rows' own order: sorting millions of rows first cost more than
  // the inserts it saved.
  QS_TRY(execute_sql(conn, "INSERT OR IGNORE INTO " + std::string(t.index) + " (trigram, " +
                               std::string(t.id) + ") " + trigrams_of(t, "o", kKeyedPositions)));
  return Status::Ok();
}

Result<bool> search_index_equals_fill(Connection& conn, SearchedText text) {
  const IndexedText& t = indexed(text);
  QS_ASSIGN_OR_RETURN(const RowSetDigest digest, RowSetDigest::on(conn));
  QS_ASSIGN_OR_RETURN(const KeyedPositions positions, KeyedPositions::make(conn));
  QS_ASSIGN_OR_RETURN(const std::string held, digest.of("SELECT trigram, " + std::string(t.id) +
                                                        " FROM " + std::string(t.index)));
  QS_ASSIGN_OR_RETURN(const std::string filled, digest.of(trigrams_of(t, "o", kKeyedPositions)));
  return held == filled;
}

Status rebuild_order_search_index(Connection& conn) {
  return rebuild_search_index(conn, SearchedText::kOrderNumbers);
}

Result<std::optional<std::vector<int64_t>>> search_candidates(const Connection& conn,
                                                              SearchedText text,
                                                              std::string_view search,
                                                              int64_t most) {
  const std::optional<std::vector<Run>> runs = runs_of(search);
  if (!runs || runs->empty()) return std::optional<std::vector<int64_t>>();
  const auto longest = std::max_element(runs->begin(), runs->end(), [](const Run& a, const Run& b) {
    return a.starts.size() < b.starts.size();
  });
  const IndexedText& t = indexed(text);
  if (longest->starts.size() >= 3) return by_trigrams(conn, t, *runs, most);
  return by_distinct_trigrams(conn, t, longest->text, most);
}

Result<std::optional<std::vector<int64_t>>> order_search_candidates(const Connection& conn,
                                                                    std::string_view search,
                                                                    int64_t most) {
  return search_candidates(conn, SearchedText::kOrderNumbers, search, most);
}

Result<bool> append_ids(Statement& stmt, std::vector<int64_t>& ids, int64_t most) {
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return true;
    if (static_cast<int64_t>(ids.size()) == most) return false;
    QS_ASSIGN_OR_RETURN(const int64_t id, stmt.get_int(0));
    ids.push_back(id);
  }
}

std::vector<int64_t> ascending(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::string json_id_array(const std::vector<int64_t>& ids) {
  std::string array = "[";
  for (const int64_t id : ids) array.append(array.size() > 1 ? "," : "").append(std::to_string(id));
  return array + "]";
}

Result<int64_t> search_index_differences(const Connection& conn, SearchedText text) {
  const IndexedText& t = indexed(text);
  const std::string expected = trigrams_of(t, "o");
  const std::string held = "SELECT trigram, " + std::string(t.id) + " FROM " + std::string(t.index);
  return query_int(conn, "SELECT (SELECT COUNT(*) FROM (" + held + " EXCEPT SELECT * FROM (" +
                             expected + "))) + (SELECT COUNT(*) FROM (SELECT * FROM (" + expected +
                             ") EXCEPT " + held + "))");
}

Result<int64_t> order_search_index_differences(Connection& conn) {
  return search_index_differences(conn, SearchedText::kOrderNumbers);
}

}  // namespace qs::db
