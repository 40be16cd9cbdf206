/*
 * Runs a fixed list of CREATE INDEX statements in order and stops at the first that fails, leaving
 * the earlier ones to the caller's transaction.
 */
#include "db/report_indexes.h"

#include <array>
#include <string_view>

namespace qs::db {
namespace {

// IF NOT EXISTS looks only at the name, so an edited definition leaves an index already stored
// under that name unchanged.
constexpr std::array<std::string_view, kReportIndexCount> kReportIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_payments_day ON payments(is_void, DATE(payment_date), amount)",
    "CREATE INDEX IF NOT EXISTS idx_orders_date_totals ON orders(order_date, status, grand_total)",
    "CREATE INDEX IF NOT EXISTS idx_orders_unpaid ON orders(customer_id, grand_total, amount_paid, "
    "status, payment_status) WHERE status != 'CANCELLED' AND payment_status != 'PAID'",
    "CREATE INDEX IF NOT EXISTS idx_orders_open ON orders(expected_delivery_date, status) WHERE "
    "status NOT IN ('COMPLETED', 'CANCELLED')",
};

}  // namespace

Status create_report_indexes(Connection& conn) {
  for (std::string_view sql : kReportIndexes) QS_TRY(execute_sql(conn, sql));
  return Status::Ok();
}

}  // namespace qs::db
