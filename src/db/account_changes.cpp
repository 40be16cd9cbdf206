#include "db/account_changes.h"

#include <cassert>

#include "db/query_value.h"

namespace qs::db {

Status install_account_change_counter(Connection& conn) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_ASSIGN_OR_RETURN(const int64_t present,
                      query_int(conn,
                                "SELECT count(*) FROM pragma_table_info('users') WHERE name = "
                                "'rights_changes'"));
  if (present == 0) {
    QS_TRY(execute_sql(conn,
                       "ALTER TABLE users ADD COLUMN rights_changes INTEGER NOT NULL DEFAULT 0"));
  }
  // `IS NOT` so that a NULL on either side still counts as a change; an
  // update that writes the same values (a profile saved unchanged) does not.
  QS_TRY(execute_sql(
      conn,
      "CREATE TRIGGER IF NOT EXISTS users_rights_changes AFTER UPDATE OF is_active, role, "
      "password_hash ON users WHEN OLD.is_active IS NOT NEW.is_active OR OLD.role IS NOT "
      "NEW.role OR OLD.password_hash IS NOT NEW.password_hash BEGIN UPDATE users SET "
      "rights_changes = rights_changes + (OLD.is_active IS NOT NEW.is_active) + ((OLD.role IS "
      "NOT NEW.role) << 20) + ((OLD.password_hash IS NOT NEW.password_hash) << 40) WHERE id = "
      "NEW.id; END"));
  return Status::Ok();
}

int64_t changes_of_kind(int64_t changes, int64_t unit) {
  constexpr int64_t kRange = int64_t{1} << 20;
  return (changes / unit) % kRange;
}

}  // namespace qs::db
