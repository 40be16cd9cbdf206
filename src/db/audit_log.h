// The audit trail: who did what to which record. Rows are only ever
// inserted; some commands write their own rows with statements of their own,
// and all of them appear in list_audit_logs.
//
// Thread safety: insert_audit_log as for the Connection passed in;
// list_audit_logs opens its own connection and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// The kinds of row insert_audit_log writes; each fixes the `action` and
// `entity_type` texts.
enum class AuditAction {
  PAYMENT_RECORDED,  // "PAYMENT_RECORDED", entity type "payment"
  PAYMENT_VOIDED,    // "PAYMENT_VOIDED", entity type "payment"
};

// One row of list_audit_logs, with the acting user's login name.
struct AuditLogRow {
  int64_t id = 0;
  std::string action;
  std::optional<std::string> entity_type;
  std::optional<int64_t> entity_id;
  std::optional<int64_t> user_id;
  std::optional<std::string> username;
  std::optional<std::string> details;
  std::string created_at;
};

// Writes one audit row stamped with the current time, inside the caller's
// open transaction (it never begins, commits or rolls back). Fails with the
// database's text, e.g. "FOREIGN KEY constraint failed" for an unknown user.
Status insert_audit_log(Connection& conn, AuditAction action, int64_t entity_id, int64_t user_id,
                        std::string_view details);

// Audit rows newest first (highest id first), `limit` rows from `offset` on,
// with SQLite's LIMIT/OFFSET rules (a negative limit means all, a negative
// offset counts as 0). The first unreadable row fails the whole listing with
// the database layer's text.
Result<std::vector<AuditLogRow>> list_audit_logs(const std::string& db_path, int64_t limit,
                                                 int64_t offset);

}  // namespace qs::db
