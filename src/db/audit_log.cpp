/*
 * Writes audit rows and reads them back in pages. Both writers end in the same INSERT and leave
 * the commit to the caller, so a rollback of the command takes its audit row with it. User names
 * are joined in at reading time, so a renamed user's old rows show the new name.
 */
#include "db/audit_log.h"

#include <cassert>

#include "core/json_text.h"

#include "db/rows.h"

namespace qs::db {
std::string details_text(const nlohmann::ordered_json& details) { return json_text(details); }

Status write_audit_row(Connection& conn, std::string_view action, std::string_view entity_type,
                       int64_t entity_id, std::optional<int64_t> user_id,
                       const nlohmann::ordered_json& details, const std::string& created_at) {
  return write_audit_text_row(conn, action, entity_type, entity_id, user_id, details_text(details),
                              created_at);
}

Status write_audit_text_row(Connection& conn, std::string_view action, std::string_view entity_type,
                            int64_t entity_id, std::optional<int64_t> user_id,
                            std::string_view details, const std::string& created_at) {
  // Checked only in builds that keep assert; elsewhere an INSERT without an open transaction would
  // commit on its own.
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(execute(conn,
                 "INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, "
                 "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                 action, entity_type, entity_id, user_id, details, created_at));
  return Status::Ok();
}

Result<std::vector<AuditLogRow>> list_audit_logs(Connection& conn, int64_t limit, int64_t offset) {
  // LEFT JOIN keeps rows without a matching user, with a null username. Offsets count from the
  // newest row: after one insert, limit 50 offset 50 repeats the last row of the first page.
  return query_rows<AuditLogRow>(conn,
                                 "SELECT a.id, a.action, a.entity_type, a.entity_id, a.user_id, "
                                 "u.username, a.details, a.created_at\n"
                                 "FROM audit_logs a\n"
                                 "LEFT JOIN users u ON a.user_id = u.id\n"
                                 "ORDER BY a.id DESC LIMIT ? OFFSET ?",
                                 limit, offset);
}

}  // namespace qs::db
