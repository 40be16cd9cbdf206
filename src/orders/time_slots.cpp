/*
 * Reads and edits the time_slots table through the connection the caller passes in. Both list
 * calls share one query, and the one that may write first looks for active slots, refills the
 * table from the defaults if it finds none, then queries again. Edits address a slot by id and
 * turn a change count of zero into the no-rows error.
 */
#include "orders/time_slots.h"

#include "db/default_time_slots.h"
#include "db/query_value.h"
#include "db/rows.h"

namespace qs::orders {
namespace {

// A NULL display_order is read as 0 but sorted by the raw column, so SQLite puts it ahead of even
// negative orders. Slots with equal orders have no fixed sequence.
constexpr const char* kActiveSlotsSql =
    "SELECT id, slot_name, start_time, end_time, IFNULL(display_order, 0), is_active\n"
    "         FROM time_slots WHERE is_active = 1 ORDER BY display_order ASC";

// Re-inserts the default slots when, under the write lock, no slot is active.
Status restore_default_slots(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(const int64_t active,
                      db::query_int(conn, "SELECT COUNT(*) FROM time_slots WHERE is_active = 1"));
  // Inactive rows do not count: if all slots were deleted, the defaults are added as new rows
  // beside them.
  if (active > 0) return Status::Ok();
  for (const db::DefaultTimeSlot& slot : db::kDefaultTimeSlots) {
    QS_TRY(db::insert_time_slot(conn, slot));
  }
  return Status::Ok();
}

}  // namespace

Result<std::vector<TimeSlot>> query_active_time_slots(const db::Connection& conn) {
  return db::query_rows<TimeSlot>(conn, kActiveSlotsSql);
}

Result<std::vector<TimeSlot>> get_time_slots(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto slots, query_active_time_slots(conn));
  if (!slots.empty()) return slots;
  // A failed restore is not reported: the list that follows tells what is there.
  (void)restore_default_slots(conn);
  return query_active_time_slots(conn);
}

Result<int64_t> create_time_slot(db::Connection& conn, const std::string& slot_name,
                                 const std::string& start_time, const std::string& end_time,
                                 int32_t display_order) {
  QS_TRY(db::execute(conn,
                     "INSERT INTO time_slots (slot_name, start_time, end_time, display_order, "
                     "is_active) VALUES (?, ?, ?, ?, 1)",
                     slot_name, start_time, end_time, static_cast<int64_t>(display_order)));
  // The connection remembers only its latest insert, so read the id before anything else inserts
  // on it.
  return conn.last_insert_rowid();
}

Status update_time_slot(db::Connection& conn, int64_t id, const std::string& slot_name,
                        const std::string& start_time, const std::string& end_time,
                        int32_t display_order, bool is_active) {
  QS_ASSIGN_OR_RETURN(const int64_t changed,
                      db::execute(conn,
                                  "UPDATE time_slots SET slot_name = ?, start_time = ?, "
                                  "end_time = ?, display_order = ?, is_active = ? WHERE id = ?",
                                  slot_name, start_time, end_time,
                                  static_cast<int64_t>(display_order), is_active, id));
  if (changed == 0) return Error{db::kNoRowsText};
  return Status::Ok();
}

// The WHERE clause tests the id alone, so deleting an already inactive slot succeeds again.
// Deleting the last active one makes the next get_time_slots call insert the defaults.
Status delete_time_slot(db::Connection& conn, int64_t id) {
  QS_ASSIGN_OR_RETURN(const int64_t changed,
                      db::execute(conn, "UPDATE time_slots SET is_active = 0 WHERE id = ?", id));
  if (changed == 0) return Error{db::kNoRowsText};
  return Status::Ok();
}

}  // namespace qs::orders
