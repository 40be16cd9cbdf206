// Audit rows written by the order and schedule commands inside their own
// transactions, with the command's one timestamp. Details are JSON objects
// built with the JSON library, so quotes or backslashes in user text cannot
// break or forge the record.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

// One-line JSON text without blanks; invalid UTF-8 is replaced, never thrown.
std::string details_text(const nlohmann::ordered_json& details);

Status write_audit_row(db::Connection& conn, std::string_view action, std::string_view entity_type,
                       int64_t entity_id, int64_t user_id, const nlohmann::ordered_json& details,
                       const std::string& created_at);

}  // namespace qs::orders
