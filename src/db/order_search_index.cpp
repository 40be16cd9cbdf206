#include "db/order_search_index.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "core/utf8.h"
#include "db/query_value.h"

namespace qs::db {
namespace {

// The longest order number the triggers take apart; a longer one (the
// program never makes one) goes under the empty trigram with the short.
constexpr int kLongestCovered = 64;

// The trigrams of `row`'s order number as rows (trigram, order_id): one per
// position, or the empty trigram for a number the positions do not cover.
// `row` is "new" or "old" in a trigger, or "o" for every order.
std::string trigrams_of(std::string_view row) {
  const std::string r(row);
  const std::string number = r + ".order_number";
  const std::string covered =
      "length(" + number + ") BETWEEN 3 AND " + std::to_string(kLongestCovered);
  const std::string orders = r == "o" ? " FROM orders o" : "";
  std::string positions;
  for (int p = 1; p <= kLongestCovered - 2; ++p) {
    positions += (p == 1 ? "(" : ", (") + std::to_string(p) + ")";
  }
  return "SELECT lower(substr(" + number + ", p.column1, 3)) AS trigram, " + r + ".id AS order_id" +
         (orders.empty() ? " FROM" : orders + ",") + " (VALUES " + positions + ") p WHERE " +
         covered + " AND p.column1 <= length(" + number + ") - 2 UNION ALL SELECT '', " + r +
         ".id" + orders + " WHERE NOT (" + covered + ")";
}

std::string insert_trigrams_of(std::string_view row) {
  return "INSERT OR IGNORE INTO order_number_trigrams (trigram, order_id) " + trigrams_of(row) +
         ";";
}

std::string delete_trigrams_of(std::string_view row) {
  return "DELETE FROM order_number_trigrams WHERE order_id = " + std::string(row) +
         ".id AND trigram IN (SELECT trigram FROM (" + trigrams_of(row) + "));";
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

// How many orders `trigram` names, counted up to `most` + 1.
Result<int64_t> orders_under(const Connection& conn, const std::string& trigram, int64_t most) {
  return query_int(conn,
                   "SELECT COUNT(*) FROM (SELECT 1 FROM order_number_trigrams WHERE trigram = ? "
                   "LIMIT ?)",
                   trigram, most + 1);
}

// The trigram path: the orders under the two rarest of the runs' trigrams,
// and the uncovered ones.
Result<std::optional<std::vector<int64_t>>> by_trigrams(const Connection& conn,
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
      QS_ASSIGN_OR_RETURN(const int64_t count, orders_under(conn, trigram, most));
      counted.emplace_back(count, std::move(trigram));
    }
  }
  std::sort(counted.begin(), counted.end());
  if (counted.front().first > most) return std::optional<std::vector<int64_t>>();
  const std::string& second = counted.size() > 1 ? counted[1].second : counted[0].second;
  QS_ASSIGN_OR_RETURN(auto stmt,
                      Statement::prepare(conn,
                                         "SELECT order_id FROM order_number_trigrams WHERE "
                                         "trigram = ? INTERSECT SELECT order_id FROM "
                                         "order_number_trigrams WHERE trigram = ? UNION SELECT "
                                         "order_id FROM order_number_trigrams WHERE trigram = ''"));
  QS_TRY(stmt.bind_all(counted[0].second, second));
  std::vector<int64_t> ids;
  QS_ASSIGN_OR_RETURN(const bool few, append_ids(stmt, ids, most));
  if (!few) return std::optional<std::vector<int64_t>>();
  return std::optional<std::vector<int64_t>>(ascending(std::move(ids)));
}

// The path of a run of one or two characters: the orders under every
// distinct trigram that holds it, and the uncovered ones.
Result<std::optional<std::vector<int64_t>>> by_distinct_trigrams(const Connection& conn,
                                                                 const std::string& text,
                                                                 int64_t most) {
  QS_ASSIGN_OR_RETURN(auto next, Statement::prepare(conn,
                                                    "SELECT trigram FROM order_number_trigrams "
                                                    "WHERE trigram > ? ORDER BY trigram LIMIT 1"));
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
  QS_ASSIGN_OR_RETURN(auto under, Statement::prepare(conn,
                                                     "SELECT order_id FROM order_number_trigrams "
                                                     "WHERE trigram = ?"));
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

Status create_order_search_index(Connection& conn) {
  // The full-text index of an earlier build; dropping it drops its own
  // tables.
  for (std::string_view retired :
       {"DROP TRIGGER IF EXISTS orders_search_insert",
        "DROP TRIGGER IF EXISTS orders_search_delete",
        "DROP TRIGGER IF EXISTS orders_search_update", "DROP TABLE IF EXISTS orders_search"}) {
    QS_TRY(execute_sql(conn, retired));
  }
  QS_TRY(execute_sql(conn,
                     "CREATE TABLE IF NOT EXISTS order_number_trigrams (trigram TEXT NOT NULL, "
                     "order_id INTEGER NOT NULL, PRIMARY KEY (trigram, order_id)) WITHOUT ROWID"));
  QS_TRY(execute_sql(conn,
                     "CREATE TRIGGER IF NOT EXISTS order_number_trigrams_insert AFTER INSERT ON "
                     "orders BEGIN " +
                         insert_trigrams_of("new") + " END"));
  QS_TRY(execute_sql(conn,
                     "CREATE TRIGGER IF NOT EXISTS order_number_trigrams_delete AFTER DELETE ON "
                     "orders BEGIN " +
                         delete_trigrams_of("old") + " END"));
  QS_TRY(execute_sql(conn,
                     "CREATE TRIGGER IF NOT EXISTS order_number_trigrams_update AFTER UPDATE OF "
                     "id, order_number ON orders BEGIN " +
                         delete_trigrams_of("old") + " " + insert_trigrams_of("new") + " END"));
  return Status::Ok();
}

Status rebuild_order_search_index(Connection& conn) {
  QS_TRY(execute_sql(conn, "DELETE FROM order_number_trigrams"));
  // In the table's own order, so that every page is filled once.
  QS_TRY(execute_sql(conn, "INSERT OR IGNORE INTO order_number_trigrams (trigram, order_id) " +
                               trigrams_of("o") + " ORDER BY 1, 2"));
  return Status::Ok();
}

Result<std::optional<std::vector<int64_t>>> order_search_candidates(const Connection& conn,
                                                                    std::string_view search,
                                                                    int64_t most) {
  const std::optional<std::vector<Run>> runs = runs_of(search);
  if (!runs || runs->empty()) return std::optional<std::vector<int64_t>>();
  const auto longest = std::max_element(runs->begin(), runs->end(), [](const Run& a, const Run& b) {
    return a.starts.size() < b.starts.size();
  });
  if (longest->starts.size() >= 3) return by_trigrams(conn, *runs, most);
  return by_distinct_trigrams(conn, longest->text, most);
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

Result<int64_t> order_search_index_differences(Connection& conn) {
  const std::string expected = trigrams_of("o");
  return query_int(conn,
                   "SELECT (SELECT COUNT(*) FROM (SELECT trigram, order_id FROM "
                   "order_number_trigrams EXCEPT SELECT * FROM (" +
                       expected + "))) + (SELECT COUNT(*) FROM (SELECT * FROM (" + expected +
                       ") EXCEPT SELECT trigram, order_id FROM order_number_trigrams))");
}

}  // namespace qs::db
