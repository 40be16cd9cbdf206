/*
 * Runs a fixed table of CREATE INDEX statements in order, skipping those whose schema step is not
 * above the given version, and stops at the first that fails.
 */
#include "db/added_indexes.h"

#include <array>
#include <string_view>

namespace qs::db {
namespace {

struct AddedIndex {
  int64_t step;
  std::string_view sql;
};

// The size is fixed by kAddedIndexCount: a surplus entry does not compile, while a missing one
// leaves an entry with step 0, which the loop passes over silently from version 0 up.
constexpr std::array<AddedIndex, kAddedIndexCount> kAddedIndexes = {{
    {4,
     "CREATE INDEX IF NOT EXISTS idx_payments_day ON payments(is_void, DATE(payment_date), "
     "amount)"},
    {4,
     "CREATE INDEX IF NOT EXISTS idx_orders_date_totals ON orders(order_date, status, "
     "grand_total)"},
    {4,
     "CREATE INDEX IF NOT EXISTS idx_orders_unpaid ON orders(customer_id, grand_total, "
     "amount_paid, status, payment_status) WHERE status != 'CANCELLED' AND payment_status != "
     "'PAID'"},
    {4,
     "CREATE INDEX IF NOT EXISTS idx_orders_open ON orders(expected_delivery_date, status) "
     "WHERE status NOT IN ('COMPLETED', 'CANCELLED')"},
    {5,
     "CREATE INDEX IF NOT EXISTS idx_orders_active ON orders(id) WHERE status IN ('RECEIVED', "
     "'PROCESSING', 'READY') OR payment_status IN ('UNPAID', 'PARTIALLY_PAID')"},
    {6, "CREATE INDEX IF NOT EXISTS idx_orders_search ON orders(id, order_number, customer_id)"},
    {11, "CREATE INDEX IF NOT EXISTS idx_payments_newest ON payments(payment_timestamp)"},
}};

}  // namespace

Status create_added_indexes(Connection& conn, int64_t version) {
  for (const AddedIndex& index : kAddedIndexes) {
    // With version 5, the entries of steps 4 and 5 are skipped and those of 6 and 11 run.
    if (index.step > version) QS_TRY(execute_sql(conn, index.sql));
  }
  return Status::Ok();
}

}  // namespace qs::db
