#include "db/audit_log.h"

#include "core/clock.h"

namespace qs::db {
namespace {

struct AuditTexts {
  const char* action;
  const char* entity_type;
};

AuditTexts texts_of(AuditAction action) {
  switch (action) {
    case AuditAction::PAYMENT_RECORDED:
      return {"PAYMENT_RECORDED", "payment"};
    case AuditAction::PAYMENT_VOIDED:
      return {"PAYMENT_VOIDED", "payment"};
  }
  return {"", ""};  // unreachable: every enumerator is handled above
}

Result<AuditLogRow> read_row(const Statement& stmt) {
  AuditLogRow row;
  QS_ASSIGN_OR_RETURN(row.id, stmt.get_int(0));
  QS_ASSIGN_OR_RETURN(row.action, stmt.get_text(1));
  QS_ASSIGN_OR_RETURN(row.entity_type, stmt.get_optional_text(2));
  QS_ASSIGN_OR_RETURN(row.entity_id, get_optional_int_column(stmt, 3));
  QS_ASSIGN_OR_RETURN(row.user_id, get_optional_int_column(stmt, 4));
  QS_ASSIGN_OR_RETURN(row.username, stmt.get_optional_text(5));
  QS_ASSIGN_OR_RETURN(row.details, stmt.get_optional_text(6));
  QS_ASSIGN_OR_RETURN(row.created_at, stmt.get_text(7));
  return row;
}

}  // namespace

Status insert_audit_log(Connection& conn, AuditAction action, int64_t entity_id, int64_t user_id,
                        std::string_view details) {
  const AuditTexts texts = texts_of(action);
  QS_TRY(execute(conn,
                 "INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, "
                 "created_at)\nVALUES (?, ?, ?, ?, ?, ?)",
                 texts.action, texts.entity_type, entity_id, user_id, details,
                 format_rfc3339_utc(now_utc())));
  return Status::Ok();
}

Result<std::vector<AuditLogRow>> list_audit_logs(const std::string& db_path, int64_t limit,
                                                 int64_t offset) {
  QS_ASSIGN_OR_RETURN(auto conn, Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(
      auto stmt, Statement::prepare(conn,
                                    "SELECT a.id, a.action, a.entity_type, a.entity_id, a.user_id, "
                                    "u.username, a.details, a.created_at\n"
                                    "FROM audit_logs a\n"
                                    "LEFT JOIN users u ON a.user_id = u.id\n"
                                    "ORDER BY a.id DESC LIMIT ? OFFSET ?"));
  QS_TRY(stmt.bind_all(limit, offset));
  std::vector<AuditLogRow> rows;
  while (true) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    QS_ASSIGN_OR_RETURN(auto row, read_row(stmt));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace qs::db
