#include "db/sequences.h"

#include <cassert>
#include <cstdint>

#include "core/clock.h"

namespace qs::db {

Result<std::string> next_sequence_number(Connection& conn, std::string_view key) {
  assert(sqlite3_get_autocommit(conn.handle()) == 0 && "needs the caller's open transaction");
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
  const std::string digits = std::to_string(counter);
  if (digits.size() < static_cast<size_t>(width)) {
    number.append(static_cast<size_t>(width) - digits.size(), '0');
  }
  number += digits;
  return number;
}

}  // namespace qs::db
