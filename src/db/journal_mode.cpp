#include "db/journal_mode.h"

#include <string>
#include <string_view>

namespace qs::db {
namespace {

// Runs a journal_mode pragma, which answers with the mode now in force.
Result<std::string> pragma_answer(Connection& conn, std::string_view sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(auto answer, stmt.get_optional_text(0));
  return answer.value_or("");
}

}  // namespace

void use_wal_journal(Connection& conn) {
  const Result<std::string> mode = pragma_answer(conn, "PRAGMA journal_mode");
  if (mode.ok() && *mode == "wal") return;
  (void)pragma_answer(conn, "PRAGMA journal_mode = WAL");
}

Status checkpoint_wal(Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, "PRAGMA wal_checkpoint(TRUNCATE)"));
  QS_TRY(stmt.step_row());
  QS_ASSIGN_OR_RETURN(const int64_t busy, stmt.get_int(0));
  // A blocked checkpoint can still step without an error and answer 1 in its first column, so this
  // flag is what reveals it.
  if (busy != 0) return Error{"database is locked"};
  return Status::Ok();
}

}  // namespace qs::db
