/*
 * Turns an audit entry's details into text and inserts it as one row on the caller's connection,
 * so the row is kept or rolled back with the caller's transaction.
 */
#include "orders/audit_rows.h"

namespace qs::orders {

// The ordered JSON type writes keys in the order they were added.
std::string details_text(const nlohmann::ordered_json& details) {
  return details.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Status write_audit_row(db::Connection& conn, std::string_view action, std::string_view entity_type,
                       int64_t entity_id, int64_t user_id, const nlohmann::ordered_json& details,
                       const std::string& created_at) {
  QS_TRY(db::execute(conn,
                     "INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, "
                     "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                     action, entity_type, entity_id, user_id, details_text(details), created_at));
  return Status::Ok();
}

}  // namespace qs::orders
