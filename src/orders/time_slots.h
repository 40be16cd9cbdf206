// Time slots: the named windows of the day in which pickups and deliveries
// happen. A deleted slot stays in the table with is_active 0.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

struct TimeSlot {
  int64_t id = 0;
  std::string slot_name;
  std::string start_time;
  std::string end_time;
  int64_t display_order = 0;
  bool is_active = true;
};
constexpr auto describe_record(std::type_identity<TimeSlot>) {
  using R = TimeSlot;
  return record<R>("TimeSlot", field<&R::id>("id"), field<&R::slot_name>("slot_name"),
                   field<&R::start_time>("start_time"), field<&R::end_time>("end_time"),
                   field<&R::display_order>("display_order"), field<&R::is_active>("is_active"));
}

// The active slots in display order, on an open connection.
Result<std::vector<TimeSlot>> query_active_time_slots(const db::Connection& conn);

// The active slots in display order. When no slot is active, the four default
// slots are first inserted again, in one transaction that re-checks under the
// write lock so two terminals do not both insert them.
Result<std::vector<TimeSlot>> get_time_slots(db::Connection& conn);

// Inserts an active slot; returns its id. No field is checked.
Result<int64_t> create_time_slot(db::Connection& conn, const std::string& slot_name,
                                 const std::string& start_time, const std::string& end_time,
                                 int32_t display_order);

// Overwrites every field of the slot. Fails with "Query returned no rows"
// for an unknown id.
Status update_time_slot(db::Connection& conn, int64_t id, const std::string& slot_name,
                        const std::string& start_time, const std::string& end_time,
                        int32_t display_order, bool is_active);

// Marks the slot inactive. Fails with "Query returned no rows" for an
// unknown id.
Status delete_time_slot(db::Connection& conn, int64_t id);

}  // namespace qs::orders
