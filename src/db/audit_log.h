// The audit trail: who did what to which record. Rows are only ever
// inserted, by write_audit_row inside the command's own transaction, and all
// of them appear in list_audit_logs.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

// Audit details may carry optional values: absent ones are written as null.
namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
  template <class Json>
  static void to_json(Json& j, const std::optional<T>& value) {
    if (value) {
      j = *value;
    } else {
      j = nullptr;
    }
  }
};
}  // namespace nlohmann

namespace qs::db {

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
constexpr auto describe_record(std::type_identity<AuditLogRow>) {
  using R = AuditLogRow;
  return record<R>("AuditLogRow", field<&R::id>("id"), field<&R::action>("action"),
                   field<&R::entity_type>("entity_type"), field<&R::entity_id>("entity_id"),
                   field<&R::user_id>("user_id"), field<&R::username>("username"),
                   field<&R::details>("details"), field<&R::created_at>("created_at"));
}

// One-line JSON text without blanks; invalid UTF-8 is replaced, never thrown.
// Details are built as JSON objects, so quotes or backslashes in user text
// cannot break or forge the record.
std::string details_text(const nlohmann::ordered_json& details);

// Writes one audit row inside the caller's open transaction (it never
// begins, commits or rolls back), stamped `created_at` (the command's one
// timestamp), with `user_id` the acting user (none for the program's own
// work at its start). Fails with the database's text, e.g. "FOREIGN KEY
// constraint failed" for an unknown user.
Status write_audit_row(Connection& conn, std::string_view action, std::string_view entity_type,
                       int64_t entity_id, std::optional<int64_t> user_id,
                       const nlohmann::ordered_json& details, const std::string& created_at);
// The same with details that are one plain sentence, stored as given (the
// expense rows' details read as text in the logs).
Status write_audit_text_row(Connection& conn, std::string_view action, std::string_view entity_type,
                            int64_t entity_id, std::optional<int64_t> user_id,
                            std::string_view details, const std::string& created_at);

// Audit rows newest first (highest id first), `limit` rows from `offset` on,
// with SQLite's LIMIT/OFFSET rules (a negative limit means all, a negative
// offset counts as 0). The first unreadable row fails the whole listing with
// the database layer's text.
Result<std::vector<AuditLogRow>> list_audit_logs(Connection& conn, int64_t limit, int64_t offset);

}  // namespace qs::db
