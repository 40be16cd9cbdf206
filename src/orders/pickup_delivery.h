// Pickup and delivery tasks: one trip to a customer for one order. Every
// change and its audit row are written in one transaction.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"
#include "orders/order_inputs.h"

namespace qs::orders {

struct PickupDeliveryRow {
  int64_t id = 0;
  int64_t order_id = 0;
  std::string order_number;
  int64_t customer_id = 0;
  std::string customer_name;
  std::string customer_mobile;
  std::string type;
  std::string scheduled_date;
  std::optional<int64_t> time_slot_id;
  std::optional<std::string> time_slot_name;
  std::optional<std::string> time_slot_start;
  std::optional<std::string> time_slot_end;
  std::optional<std::string> address;
  std::optional<int64_t> assigned_to;
  std::optional<std::string> assigned_driver_name;
  std::string status;
  std::optional<std::string> notes;
  std::optional<std::string> completed_at;
  std::optional<std::string> signature_path;
  std::optional<std::string> coordinates;
  std::string created_at;
  std::string updated_at;
};
constexpr auto describe_record(std::type_identity<PickupDeliveryRow>) {
  using R = PickupDeliveryRow;
  return record<R>(
      "PickupDeliveryRow", field<&R::id>("id"), field<&R::order_id>("order_id"),
      field<&R::order_number>("order_number"), field<&R::customer_id>("customer_id"),
      field<&R::customer_name>("customer_name"), field<&R::customer_mobile>("customer_mobile"),
      field<&R::type>("type"), field<&R::scheduled_date>("scheduled_date"),
      field<&R::time_slot_id>("time_slot_id"), field<&R::time_slot_name>("time_slot_name"),
      field<&R::time_slot_start>("time_slot_start"), field<&R::time_slot_end>("time_slot_end"),
      field<&R::address>("address"), field<&R::assigned_to>("assigned_to"),
      field<&R::assigned_driver_name>("assigned_driver_name"), field<&R::status>("status"),
      field<&R::notes>("notes"), field<&R::completed_at>("completed_at"),
      field<&R::signature_path>("signature_path"), field<&R::coordinates>("coordinates"),
      field<&R::created_at>("created_at"), field<&R::updated_at>("updated_at"));
}

// One page of the task list and how many tasks the filter finds.
struct PickupDeliveryPage {
  std::vector<PickupDeliveryRow> rows;
  int64_t total = 0;
};
constexpr auto describe_record(std::type_identity<PickupDeliveryPage>) {
  using R = PickupDeliveryPage;
  return record<R>("PickupDeliveryPage", field<&R::rows>("rows"), field<&R::total>("total"));
}

struct PickupDeliveryFilter {
  std::optional<std::string> start_date;  // inclusive scheduled_date bounds
  std::optional<std::string> end_date;
  std::optional<std::string> type_filter;    // "ALL": any
  std::optional<std::string> status_filter;  // "ALL": any
  std::optional<int64_t> order_id;           // one order's tasks only
};

// Inserts a task, ASSIGNED when a driver is given, else SCHEDULED. An id
// naming no row fails with "FOREIGN KEY constraint failed".
Status create_pickup_delivery(db::Connection& conn, const orders::CreatePickupDeliveryInput& input);

// Inserts `task` in `status`, created and updated at `now` (RFC 3339): the
// one write of a new task, for the command above and for order creation.
// Fails with check_stored_date's text (core/stored_values.h) for a date that
// is not a stored date, writing nothing, else with the database's text.
Status insert_pickup_delivery(db::Connection& conn, const orders::CreatePickupDeliveryInput& task,
                              std::string_view status, const std::string& now);

// Today's tasks, those without a slot first, then by slot order and id.
Result<std::vector<PickupDeliveryRow>> list_today_pickup_delivery(db::Connection& conn);

// Hands `take` the tasks under the filter, newest date first, then highest
// id first, as its statement steps: the date index gives them in that
// order, one order's tasks are sorted. Stops at the first failure, of
// `take` or of the reading, with its text.
Status for_each_pickup_delivery(const db::Connection& conn, const PickupDeliveryFilter& filter,
                                const db::RowTake<PickupDeliveryRow>& take);

// `limit` tasks from `offset` on of the same list, in the same order, with
// how many the filter finds. Fails with check_page_window's texts
// (list_page.h) for a bad window, else with the database's text.
Result<PickupDeliveryPage> list_all_pickup_delivery_page(db::Connection& conn,
                                                         const PickupDeliveryFilter& filter,
                                                         int64_t limit, int64_t offset);

// The task changes below fail with "Query returned no rows" for an unknown id
// and then write nothing, audit row included.

// Assigns (ASSIGNED) or unassigns (SCHEDULED) with a DRIVER_ASSIGNED audit row.
Status assign_pickup_delivery_driver(db::Connection& conn, int64_t id,
                                     std::optional<int64_t> driver_id, int64_t user_id);

// Stores any status word; completed_at is set only for "COMPLETED" and
// cleared otherwise. Writes a SCHEDULE_UPDATED audit row.
Status update_pickup_delivery_status(db::Connection& conn, int64_t id, const std::string& status,
                                     int64_t user_id);

// Overwrites date, slot, address and notes (absent values become NULL).
// Writes a SCHEDULE_UPDATED audit row. A date that is not a stored date
// fails with check_stored_date's text (core/stored_values.h).
Status reschedule_pickup_delivery(db::Connection& conn, int64_t id,
                                  const std::string& scheduled_date,
                                  std::optional<int64_t> time_slot_id,
                                  const std::optional<std::string>& address,
                                  const std::optional<std::string>& notes, int64_t user_id);

// Completes the task with the signature text as received (no file is
// written).
Status save_driver_signature(db::Connection& conn, int64_t id, const std::string& signature_base64,
                             const std::optional<std::string>& coordinates);

}  // namespace qs::orders
