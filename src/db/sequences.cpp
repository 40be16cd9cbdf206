/*
 * Draws document numbers from the counters in number_sequences and finds the highest number a
 * column already holds. A draw first checks that the counter can still advance, then adds one,
 * then reads the row back and builds the text from it, all inside the caller's transaction. The
 * search for the highest number only reads and leaves the counter as it is.
 */
#include "db/sequences.h"

#include <cassert>
#include <cstdint>
#include <optional>

#include "core/clock.h"
#include "core/stored_values.h"
#include "core/utf8.h"
#include "db/query_value.h"

namespace qs::db {

namespace {

// Whether the counter of `key` can give another number: one the page holds
// exactly, from a whole number. An unknown key passes, for the draw to say.
Status check_numbers_left(const Connection& conn, std::string_view key) {
  // SQLite can keep text, a fraction or a blob in an INTEGER column, so the stored type is read
  // along with the value. The cast to text is there for the error message.
  QS_ASSIGN_OR_RETURN(auto stmt,
                      Statement::prepare(conn,
                                         "SELECT typeof(current_value), "
                                         "CAST(current_value AS TEXT), current_value FROM "
                                         "number_sequences WHERE sequence_key = ?"));
  QS_TRY(stmt.bind_all(key));
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  // The UPDATE of the draw then changes no row, and its step_row reports the unknown key.
  if (!found) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const std::string type, stmt.get_text(0));
  QS_ASSIGN_OR_RETURN(const std::optional<std::string> value, stmt.get_optional_text(1));
  const std::string named = "The number sequence \"" + std::string(key) + "\" ";
  if (type != "integer") {
    const std::string text = value.value_or("");
    // A blob is not quoted, and neither is a text that shown_quoted gives nothing for; the message
    // then says "a value".
    const auto quoted = type != "blob" ? shown_quoted(text) : std::nullopt;
    return Error{named + "cannot give a number: its counter holds " +
                 (type == "null" ? std::string("nothing") : quoted.value_or("a value")) +
                 " where a whole number belongs. Nothing was saved."};
  }
  QS_ASSIGN_OR_RETURN(const int64_t counter, stmt.get_int(2));
  if (counter < kMaxStoredId) return Status::Ok();
  return Error{named + "is used up: its counter stands at " + std::to_string(counter) +
               ", and numbers go up to " + std::to_string(kMaxStoredId) + " only. " +
               kBoundReachedWayForward};
}

}  // namespace

// The check runs before the UPDATE, so a refused draw leaves the counter untouched. A failure
// after the UPDATE, such as a bad pad length, leaves the counter advanced until the caller rolls
// back.
Result<std::string> next_sequence_number(Connection& conn, std::string_view key) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(check_numbers_left(conn, key));
  QS_TRY(execute(conn,
                 "UPDATE number_sequences SET current_value = current_value + 1, updated_at = ? "
                 "WHERE sequence_key = ?",
                 format_rfc3339_utc(now_utc()), key));

  QS_ASSIGN_OR_RETURN(
      auto stmt,
      Statement::prepare(
          conn,
          "SELECT current_value, prefix, pad_length FROM number_sequences WHERE sequence_key = ?"));
  QS_TRY(stmt.bind_all(key));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const int64_t counter, stmt.get_int(0));
  QS_ASSIGN_OR_RETURN(std::string number, stmt.get_text(1));
  QS_ASSIGN_OR_RETURN(const int64_t width, stmt.get_int(2));
  // Only a hand-edited database can hold such a width; refusing it keeps a
  // draw from building a huge text.
  if (width < 0 || width > 65535) {
    return Error{"Invalid pad length " + std::to_string(width) + " for sequence " +
                 std::string(key)};
  }
  // With prefix "ORD-", counter 42 and width 6, the two digits get four zeros and the result is
  // "ORD-000042". Counter 1234567 is already wider and gets none.
  const std::string digits = std::to_string(counter);
  if (digits.size() < static_cast<size_t>(width)) {
    number.append(static_cast<size_t>(width) - digits.size(), '0');
  }
  number += digits;
  return number;
}

Result<int64_t> highest_number_in_use(const Connection& conn, const NumberedColumn& numbered) {
  // The names are the program's own (kNumberedColumns), never outside text.
  const std::string column = "\"" + std::string(numbered.column) + "\"";
  // SQLite's substr counts from 1, so for the prefix "ORD-" the digits start at position 5:
  // "ORD-000042" leaves "000042", which casts to 42.
  const std::string digits = "substr(" + column + ", length(s.prefix) + 1)";
  // The length test drops a bare prefix and the GLOB test drops a value such as "ORD-12A", which
  // the cast would read as 12. The inner coalesce gives 0 when no value matches, the outer one
  // when the sequence has no row or its prefix is not text.
  return query_int(conn,
                   "SELECT coalesce((SELECT coalesce((SELECT max(CAST(" + digits +
                       " AS INTEGER)) FROM main.\"" + std::string(numbered.table) +
                       "\" WHERE substr(" + column +
                       ", 1, length(s.prefix)) = s.prefix AND length(" + column +
                       ") > length(s.prefix) AND " + digits + " NOT GLOB '*[^0-9]*' AND CAST(" +
                       digits + " AS INTEGER) < " + std::to_string(kMaxStoredId) +
                       "), 0) FROM main.number_sequences AS s WHERE "
                       "sequence_key = ? AND typeof(prefix) = 'text'), 0)",
                   numbered.sequence_key);
}

}  // namespace qs::db
