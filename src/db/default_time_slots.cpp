/*
 * Binds a slot's fields to one INSERT and hands a failure back: creating a database stops there,
 * an upgrade goes on.
 */
#include "db/default_time_slots.h"

namespace qs::db {

Status insert_time_slot(Connection& conn, const DefaultTimeSlot& slot) {
  QS_TRY(execute(conn,
                 "INSERT INTO time_slots (slot_name, start_time, end_time, display_order, "
                 "is_active) VALUES (?, ?, ?, ?, 1)",
                 slot.name, slot.start, slot.end, slot.display_order));
  return Status::Ok();
}

}  // namespace qs::db
