#include "db/order_search_index.h"

#include <array>
#include <cstddef>
#include <vector>

namespace qs::db {
namespace {

// The orders table keeps the text (content=), the index keeps no positions
// (detail=none: a search rechecks its matches anyway) and no sizes.
constexpr std::array<std::string_view, 4> kCreate = {{
    "CREATE VIRTUAL TABLE IF NOT EXISTS orders_search USING fts5(order_number, "
    "content='orders', content_rowid='id', tokenize='trigram', detail='none', columnsize=0)",
    "CREATE TRIGGER IF NOT EXISTS orders_search_insert AFTER INSERT ON orders BEGIN INSERT INTO "
    "orders_search(rowid, order_number) VALUES (new.id, new.order_number); END",
    "CREATE TRIGGER IF NOT EXISTS orders_search_delete AFTER DELETE ON orders BEGIN INSERT INTO "
    "orders_search(orders_search, rowid, order_number) VALUES ('delete', old.id, "
    "old.order_number); END",
    "CREATE TRIGGER IF NOT EXISTS orders_search_update AFTER UPDATE OF id, order_number ON orders "
    "BEGIN INSERT INTO orders_search(orders_search, rowid, order_number) VALUES ('delete', "
    "old.id, old.order_number); INSERT INTO orders_search(rowid, order_number) VALUES (new.id, "
    "new.order_number); END",
}};

// A query names at most this many runs: each one only narrows further, and
// a few already leave almost no order to recheck.
constexpr size_t kMaxRuns = 16;

// The byte length of the well-formed UTF-8 character at the start of
// `text`, or 0 when it does not start with one (a stray or overlong byte, a
// surrogate, a character cut short).
size_t utf8_length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

Status create_order_search_index(Connection& conn) {
  for (std::string_view sql : kCreate) QS_TRY(execute_sql(conn, sql));
  return Status::Ok();
}

Status rebuild_order_search_index(Connection& conn) {
  QS_TRY(execute_sql(conn, "INSERT INTO orders_search(orders_search) VALUES ('rebuild')"));
  return Status::Ok();
}

std::optional<std::string> order_search_query(std::string_view search) {
  std::string query;
  size_t runs = 0;
  // Where each character of the current stretch between wildcards starts.
  std::vector<size_t> starts;
  auto add_runs = [&](size_t end) {
    for (size_t i = 0; i + 3 <= starts.size() && runs < kMaxRuns; ++i, ++runs) {
      const size_t run_end = i + 3 < starts.size() ? starts[i + 3] : end;
      if (!query.empty()) query += ' ';
      // An FTS5 string: every character stands for itself, a quote doubled.
      query += '"';
      for (char c : search.substr(starts[i], run_end - starts[i])) {
        query += c;
        if (c == '"') query += '"';
      }
      query += '"';
    }
    starts.clear();
  };
  size_t at = 0;
  while (at < search.size()) {
    const unsigned char lead = static_cast<unsigned char>(search[at]);
    if (lead == '\0') return std::nullopt;
    if (lead == '%' || lead == '_') {
      add_runs(at);
      ++at;
      continue;
    }
    const size_t length = utf8_length(search.substr(at));
    if (length == 0) return std::nullopt;
    starts.push_back(at);
    at += length;
  }
  add_runs(at);
  if (query.empty()) return std::nullopt;
  return query;
}

}  // namespace qs::db
