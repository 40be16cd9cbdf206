/*
 * Decides whether an import may continue by two signs: a failure text equal to kDiskFullText, and
 * a connection no longer in the transaction it held when the ImportUnit was built.
 */
#include "db/import_unit.h"

#include <string>
#include <utility>

#include "core/import_summary.h"

namespace qs::db {
namespace {

bool disk_full(const Error& failure) { return failure.text == kDiskFullText; }

Error lost_unit(std::string_view where, std::string_view cause) {
  return Error{"The import stopped at " + std::string(where) +
               ": the database ended its transaction (" + std::string(cause) +
               "). Nothing was imported."};
}

}  // namespace

Status ImportUnit::may_go_on(std::string_view where, const Error& failure) const {
  // Tested first, so a full disk keeps its own message even when it has also ended the
  // transaction.
  if (disk_full(failure)) return Error{kImportDiskFullText};
  if (in_unit_ && !conn_.in_transaction()) return lost_unit(where, failure.text);
  return Status::Ok();
}

Status ImportUnit::still_open(std::string_view where) const {
  if (in_unit_ && !conn_.in_transaction()) return lost_unit(where, "no cause given");
  return Status::Ok();
}

Status flush_import(Connection& conn) {
  if (!conn.in_transaction()) return Status::Ok();
  const int rc = sqlite3_db_cacheflush(conn.handle());
  if (rc == SQLITE_OK) return Status::Ok();
  // The low byte of an extended result code is its primary code: 778 (SQLITE_IOERR_WRITE) gives
  // 10, SQLITE_IOERR, and so keeps SQLite's text.
  if ((rc & 0xFF) == SQLITE_FULL) return Error{kImportDiskFullText};
  return Error{sqlite3_errstr(rc)};
}

Error import_failure(Error failure) {
  if (disk_full(failure)) return Error{kImportDiskFullText};
  return failure;
}

}  // namespace qs::db
