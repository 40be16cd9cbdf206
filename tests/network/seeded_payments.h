// A shop whose payment register is large: one order and `payments` payments
// of about 640 bytes of answer each, for tests of whole-register answers.
#pragma once

#include <string>

namespace qs::testing {

// The statements that seed the shop (run them in order).
inline std::string seeded_order_sql() {
  return "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, "
         "expected_delivery_date, priority, subtotal, grand_total, amount_paid, payment_status, "
         "status, created_by, created_at, updated_at) VALUES ('ORD-1', 1, '2025-01-01', 't', "
         "'2025-01-02', 'NORMAL', 100, 100, 100, 'PAID', 'RECEIVED', 1, 't', 't')";
}
inline std::string seeded_payments_sql(int payments) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(payments) +
         ") INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
         "payment_method, notes, recorded_by, created_at) SELECT 1, 1, '2025-01-01', "
         "'2025-01-01T10:00:00+00:00', i, 'CASH', printf('%.300c', 'n'), 1, 't' FROM n";
}

}  // namespace qs::testing
