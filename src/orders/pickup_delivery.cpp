/*
 * Stores pickup and delivery tasks, lists them with their order, customer, slot and driver, and
 * changes them by id. The lists share one SELECT from task_sql; the filtered ones add task_where's
 * conditions, whose values are bound in the order the conditions appear. Assigning, changing
 * status and rescheduling pass their UPDATE to change_task_with_audit, while a signature runs its
 * own. Each change takes the clock once, so the times it writes agree.
 */
#include "orders/pickup_delivery.h"

#include "core/clock.h"
#include "core/stored_values.h"
#include "db/audit_log.h"
#include "db/database.h"
#include "db/rows.h"
#include "orders/list_page.h"

namespace qs::orders {
namespace {

// The columns of PickupDeliveryRow in field order.
constexpr const char* kTaskColumns =
    "SELECT pd.id, pd.order_id, o.order_number, pd.customer_id, c.name, c.mobile, pd.type, "
    "pd.scheduled_date, pd.time_slot_id, ts.slot_name, ts.start_time, ts.end_time, pd.address, "
    "pd.assigned_to, u.name, IFNULL(pd.status, 'SCHEDULED'), pd.notes, pd.completed_at, "
    "pd.signature_path, "
    "pd.coordinates, pd.created_at, pd.updated_at";
// The LEFT JOINs keep a task that has no time slot or driver, with NULL in those columns. "WHERE
// 1=1 " lets every added condition start with AND, and its trailing space lets a filter begin
// without one.
constexpr const char* kTaskJoins =
    " FROM pickup_delivery pd JOIN orders o ON pd.order_id = o.id JOIN customers c ON "
    "pd.customer_id = c.id LEFT JOIN time_slots ts ON pd.time_slot_id = ts.id LEFT JOIN users u "
    "ON pd.assigned_to = u.id WHERE 1=1 ";

// The tasks' query with `filter` after "WHERE 1=1".
std::string task_sql(const std::string& filter) {
  return std::string(kTaskColumns) + kTaskJoins + filter;
}

// `params` must hold one text for each placeholder in `filter`, in the same order. `expected`
// stays 0 when the caller has no row count to offer; the paged list passes its limit.
Result<std::vector<PickupDeliveryRow>> query_pickup_delivery_rows(
    const db::Connection& conn, const std::string& filter, const std::vector<std::string>& params,
    size_t expected = 0) {
  return db::query_rows_bound<PickupDeliveryRow>(conn, task_sql(filter), params, expected);
}

// The list's filter as " AND ..." pieces with their values in binding order.
struct TaskWhere {
  // Empty when no condition applies, which list_all_pickup_delivery_page takes as leave to read
  // the kept total.
  std::string sql;
  std::vector<std::string> params;
};

// Each condition is added together with its value, so placeholders and params stay matched. Status
// "COMPLETED" with order 7 gives " AND pd.status = ? AND pd.order_id = CAST(? AS INTEGER)" and the
// params "COMPLETED", "7".
TaskWhere task_where(const PickupDeliveryFilter& filter) {
  TaskWhere where;
  if (filter.start_date) {
    where.sql += " AND pd.scheduled_date >= ?";
    where.params.push_back(*filter.start_date);
  }
  if (filter.end_date) {
    where.sql += " AND pd.scheduled_date <= ?";
    where.params.push_back(*filter.end_date);
  }
  // Only a missing value or the exact text "ALL" lifts this condition; other text is compared as
  // it stands. The status filter below works alike.
  if (filter.type_filter && *filter.type_filter != "ALL") {
    where.sql += " AND pd.type = ?";
    where.params.push_back(*filter.type_filter);
  }
  if (filter.status_filter && *filter.status_filter != "ALL") {
    where.sql += " AND pd.status = ?";
    where.params.push_back(*filter.status_filter);
  }
  if (filter.order_id) {
    where.sql += " AND pd.order_id = CAST(? AS INTEGER)";
    where.params.push_back(std::to_string(*filter.order_id));
  }
  return where;
}

// The id settles ties between tasks of one date. Without it their order could differ between
// queries, and a page could repeat or miss a task.
constexpr const char* kTaskOrder = " ORDER BY pd.scheduled_date DESC, pd.id DESC";

// Runs one task UPDATE and its audit row together: both or neither. An id
// that matches no task changes nothing and fails with "Query returned no
// rows", so no audit row tells of a change that did not happen.
template <typename... Args>
Status change_task_with_audit(db::Connection& conn, const char* update_sql, const char* action,
                              int64_t task_id, int64_t user_id,
                              const nlohmann::ordered_json& details, const std::string& now,
                              const Args&... args) {
  // `args` fill the placeholders of update_sql in order, so callers end them with the id for its
  // WHERE. task_id names the task a second time, for the audit row.
  QS_ASSIGN_OR_RETURN(const int64_t changed, db::execute(conn, update_sql, args...));
  if (changed == 0) return Error{db::kNoRowsText};
  QS_TRY(write_audit_row(conn, action, "SCHEDULE", task_id, user_id, details, now));
  return Status::Ok();
}

}  // namespace

// The status comes from the caller, not from `task`, and `now` fills both created_at and
// updated_at. A refused date returns before the INSERT, so nothing is written.
Status insert_pickup_delivery(db::Connection& conn, const orders::CreatePickupDeliveryInput& task,
                              std::string_view status, const std::string& now) {
  QS_TRY(check_stored_date("pickup_delivery", "scheduled_date", task.scheduled_date));
  QS_TRY(db::execute(conn,
                     "INSERT INTO pickup_delivery (order_id, customer_id, type, scheduled_date, "
                     "time_slot_id, address, assigned_to, status, notes, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     task.order_id, task.customer_id, task.type, task.scheduled_date,
                     task.time_slot_id, task.address, task.assigned_to, status, task.notes, now,
                     now));
  return Status::Ok();
}

// The first status follows the driver, by the same rule as assign_pickup_delivery_driver: ASSIGNED
// with one, SCHEDULED without.
Status create_pickup_delivery(db::Connection& conn,
                              const orders::CreatePickupDeliveryInput& input) {
  return insert_pickup_delivery(conn, input, input.assigned_to ? "ASSIGNED" : "SCHEDULED",
                                format_rfc3339_utc(now_utc()));
}

// Today is the local date, although the timestamps in this code are UTC; near midnight the two can
// name different days. Status is not filtered, so completed tasks are listed too.
Result<std::vector<PickupDeliveryRow>> list_today_pickup_delivery(db::Connection& conn) {
  return query_pickup_delivery_rows(
      conn, "AND pd.scheduled_date = ? ORDER BY ts.display_order ASC, pd.id ASC",
      {local_date_today()});
}

// Uses the same conditions and order as list_all_pickup_delivery_page, so on unchanged data it
// gives the rows of all its pages end to end.
Status for_each_pickup_delivery(const db::Connection& conn, const PickupDeliveryFilter& filter,
                                const db::RowTake<PickupDeliveryRow>& take) {
  const TaskWhere where = task_where(filter);
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::prepare_bound(conn, task_sql(where.sql + kTaskOrder), where.params));
  return db::for_each_row<PickupDeliveryRow>(stmt, take);
}

Result<PickupDeliveryPage> list_all_pickup_delivery_page(db::Connection& conn,
                                                         const PickupDeliveryFilter& filter,
                                                         int64_t limit, int64_t offset) {
  // Checked before any query runs and before `limit` is cast to size_t below, where a negative
  // value would become a huge count.
  QS_TRY(check_page_window(limit, offset));
  // Not const, because the params serve twice: first for the count, then with limit and offset
  // added for the rows. Adding them earlier would give the count more values than placeholders.
  TaskWhere where = task_where(filter);
  PickupDeliveryPage page;
  // Foreign keys hold every task to an existing order and customer, so the
  // count reads the tasks alone: the joins would cost two lookups per task.
  // Without a filter the count is kept by the database
  // (db/maintained_figures.h): counting every task ever scheduled would grow
  // with the shop's history.
  QS_ASSIGN_OR_RETURN(
      auto count,
      db::prepare_bound(conn,
                        where.sql.empty()
                            ? "SELECT COALESCE(SUM(tasks_count), 0) FROM task_totals"
                            : "SELECT COUNT(*) FROM pickup_delivery pd WHERE 1=1" + where.sql,
                        where.params));
  // Both counts are aggregates without GROUP BY, so one row comes back even when there are no
  // tasks; COALESCE turns the NULL sum of an empty task_totals into 0.
  QS_TRY(count.step_row());
  QS_ASSIGN_OR_RETURN(page.total, count.get_int(0));
  // Bound as texts like the filter's values; the casts make them numbers.
  where.params.push_back(std::to_string(limit));
  where.params.push_back(std::to_string(offset));
  QS_ASSIGN_OR_RETURN(
      page.rows,
      query_pickup_delivery_rows(
          conn, where.sql + kTaskOrder + " LIMIT CAST(? AS INTEGER) OFFSET CAST(? AS INTEGER)",
          where.params, static_cast<size_t>(limit)));
  return page;
}

// No driver_id means unassign: assigned_to becomes NULL and the status returns to SCHEDULED.
Status assign_pickup_delivery_driver(db::Connection& conn, int64_t id,
                                     std::optional<int64_t> driver_id, int64_t user_id) {
  const std::string now = format_rfc3339_utc(now_utc());
  const std::string status = driver_id ? "ASSIGNED" : "SCHEDULED";
  const nlohmann::ordered_json details{{"pickup_delivery_id", id}, {"assigned_to", driver_id}};
  // The first `now` dates the audit row; the values after it fill the four placeholders, ending
  // with the id.
  return change_task_with_audit(
      conn, "UPDATE pickup_delivery SET assigned_to = ?, status = ?, updated_at = ? WHERE id = ?",
      "DRIVER_ASSIGNED", id, user_id, details, now, driver_id, status, now, id);
}

Status update_pickup_delivery_status(db::Connection& conn, int64_t id, const std::string& status,
                                     int64_t user_id) {
  const std::string now = format_rfc3339_utc(now_utc());
  // completed_at is written on every status change: COMPLETED sets it to this moment, even when
  // repeated, and another status clears it to NULL.
  const std::optional<std::string> completed_at =
      status == "COMPLETED" ? std::optional<std::string>(now) : std::nullopt;
  const nlohmann::ordered_json details{{"pickup_delivery_id", id}, {"new_status", status}};
  return change_task_with_audit(
      conn, "UPDATE pickup_delivery SET status = ?, completed_at = ?, updated_at = ? WHERE id = ?",
      "SCHEDULE_UPDATED", id, user_id, details, now, status, completed_at, now, id);
}

// Replaces all four values at once: an absent slot, address or notes is stored as NULL and does
// not keep the old one, so callers pass on what should stay. Status and driver are left alone.
Status reschedule_pickup_delivery(db::Connection& conn, int64_t id,
                                  const std::string& scheduled_date,
                                  std::optional<int64_t> time_slot_id,
                                  const std::optional<std::string>& address,
                                  const std::optional<std::string>& notes, int64_t user_id) {
  QS_TRY(check_stored_date("pickup_delivery", "scheduled_date", scheduled_date));
  const std::string now = format_rfc3339_utc(now_utc());
  const nlohmann::ordered_json details{{"pickup_delivery_id", id},
                                       {"rescheduled_to", scheduled_date},
                                       {"time_slot_id", time_slot_id}};
  return change_task_with_audit(conn,
                                "UPDATE pickup_delivery SET scheduled_date = ?, time_slot_id = ?, "
                                "address = ?, notes = ?, updated_at = ? WHERE id = ?",
                                "SCHEDULE_UPDATED", id, user_id, details, now, scheduled_date,
                                time_slot_id, address, notes, now, id);
}

// The signature text itself goes into signature_path. The same UPDATE completes the task, so a
// signature is not stored without the status and completion time that belong to it.
Status save_driver_signature(db::Connection& conn, int64_t id, const std::string& signature_base64,
                             const std::optional<std::string>& coordinates) {
  const std::string now = format_rfc3339_utc(now_utc());
  QS_ASSIGN_OR_RETURN(const int64_t changed,
                      db::execute(conn,
                                  "UPDATE pickup_delivery SET signature_path = ?, coordinates = ?, "
                                  "status = 'COMPLETED', completed_at = ?, updated_at = ? WHERE "
                                  "id = ?",
                                  signature_base64, coordinates, now, now, id));
  // No row changed means no task has this id; the error text is the one change_task_with_audit
  // gives.
  if (changed == 0) return Error{db::kNoRowsText};
  return Status::Ok();
}

}  // namespace qs::orders
