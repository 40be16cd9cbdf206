/*
 * Books a new order and gathers the data its entry screen starts from. create_order() first checks
 * the input, prices the lines and bounds the figures, and only then takes an order number and
 * writes. The order row goes in first because its id ties the lines, status change, payment,
 * pickup, delivery and audit row to it. An error midway leaves the earlier rows in the open
 * transaction, so the caller has to roll back.
 */
#include "orders/order_create.h"

#include <cassert>
#include <chrono>
#include <cstdio>

#include "core/clock.h"
#include "core/stored_values.h"
#include "db/audit_log.h"
#include "db/query_value.h"
#include "db/sequences.h"
#include "orders/financials.h"
#include "orders/order_lines.h"
#include "orders/order_status.h"
#include "orders/payment_ledger.h"
#include "orders/pickup_delivery.h"
#include "orders/pricing_settings.h"

namespace qs::orders {
namespace {

// Exactly three values must be read: trailing text fills the fourth, so "2024-05-01T10" is
// refused. The widths are upper limits, so "2024-5-1" passes. The calendar check then refuses days
// such as 2024-02-30.
std::optional<std::chrono::year_month_day> parse_date(const std::string& text) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m},
                                         std::chrono::day{d}};
  if (!date.ok()) return std::nullopt;
  return date;
}

// A failed lookup falls back to id 1 instead of failing the screen's data.
int64_t walkin_customer_id(const db::Connection& conn) {
  auto id = db::query_int(conn, "SELECT id FROM customers WHERE is_system = 1 LIMIT 1");
  return id.ok() ? *id : 1;
}

}  // namespace

// A given date is returned unparsed. Otherwise the result is two calendar days after the order
// date, so 2024-02-28 gives 2024-03-01; an order date that does not parse is replaced by today's.
std::string default_delivery_date(const std::optional<std::string>& given,
                                  const std::string& order_date) {
  if (given) return *given;
  auto date = parse_date(order_date);
  if (!date) date = parse_date(local_date_today());
  if (!date) return local_date_today();
  return format_date(std::chrono::sys_days{*date} + std::chrono::days{2});
}

Result<PosInitData> get_pos_init_data(db::Connection& conn) {
  const PricingSettings pricing = read_pricing_settings(conn);
  PosInitData data;
  // These values are matched by position, so their order must follow the one PosSettings takes
  // them in.
  data.settings = PosSettings{pricing.tax_enabled,      pricing.tax_rate_basis_points,
                              pricing.surcharge_type,   pricing.express_surcharge,
                              pricing.urgent_surcharge, pricing.default_delivery_charge_cents,
                              pricing.currency_symbol};
  QS_ASSIGN_OR_RETURN(data.items, catalogue::query_catalog_items(conn));
  customers::CustomerQuery query;
  query.active_only = true;
  // Bounds the customers loaded with the screen to the query's first 200.
  query.limit = 200;
  query.offset = 0;
  QS_ASSIGN_OR_RETURN(data.customers, customers::query_customers(conn, query));
  QS_ASSIGN_OR_RETURN(data.time_slots, query_active_time_slots(conn));
  data.walkin_customer_id = walkin_customer_id(conn);
  return data;
}

Result<OrderCreated> create_order(db::Connection& conn, const orders::CreateOrderInput& input,
                                  std::optional<int64_t> client_preview_cents) {
  // The inserts below must stand or fall together. The assert is compiled out under NDEBUG, so
  // opening the transaction stays the caller's duty.
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  if (input.items.empty()) return Error{kRefusedText};
  if (input.expected_delivery_date) {
    QS_TRY(check_stored_date("orders", "expected_delivery_date", *input.expected_delivery_date));
  }
  if (input.delivery_charge_cents < 0) return Error{kNegativeDeliveryChargeText};
  // compute() would take a fixed discount of -500 as it stands and raise the taxable base by 500.
  if (input.discount_value < 0) return Error{kNegativeDiscountText};

  const PricingSettings pricing = read_pricing_settings(conn);
  const int64_t surcharge = surcharge_for_priority(pricing, input.priority);
  QS_ASSIGN_OR_RETURN(const PricedLines priced, price_lines(input.items));
  // Without a type the value counts as cents: 500 is 500 cents off, not 5 percent.
  const std::string discount_type = input.discount_type.value_or("FIXED");

  OrderCalculationInput calc;
  calc.subtotal_cents = priced.subtotal_cents;
  calc.surcharge_type = pricing.surcharge_type;
  // Both fields get the same figure, so it does not matter which of them compute() picks.
  calc.surcharge_basis_points = surcharge;
  calc.surcharge_value = surcharge;
  calc.discount_type = discount_type;
  calc.discount_value = input.discount_value;
  calc.delivery_charge_cents = input.delivery_charge_cents;
  calc.tax_rate_basis_points = pricing.tax_rate_basis_points;
  calc.tax_enabled = pricing.tax_enabled;
  QS_ASSIGN_OR_RETURN(const OrderFinancials fin, calculate_financials(calc));
  QS_TRY(check_stored_figures(calc, fin));

  OrderCreated created;
  created.grand_total_cents = fin.grand_total_cents;
  created.client_preview_cents = client_preview_cents;
  // A missing preview counts as matched. One that differs, say 11860 against 11865, is reported to
  // the caller but does not stop the order; the total computed here is the one stored.
  created.preview_matched = !client_preview_cents || *client_preview_cents == fin.grand_total_cents;
  // A payment must be from 1 cent up to the grand total, so an order whose total is 0 cannot take
  // one.
  if (input.payment &&
      (input.payment->amount_cents < 1 || input.payment->amount_cents > fin.grand_total_cents)) {
    return Error{kRefusedText};
  }

  // t1 is the shared creation time of the rows below, while the order and payment timestamps read
  // the clock again. These times are in UTC but today is the local date, so around midnight the
  // two can name different days.
  const std::string t1 = format_rfc3339_utc(now_utc());
  const std::string today = local_date_today();
  const std::string t2 = format_rfc3339_utc(now_utc());
  // Taken after the checks above, so an input they refuse asks for no number.
  QS_ASSIGN_OR_RETURN(created.order_number, db::next_sequence_number(conn, "ORDER"));

  // The arguments follow the column order, skipping amount_paid, payment_status and status, which
  // are literals; a new column needs its argument at the same position. The rates and types used
  // are stored beside the amounts they gave.
  QS_TRY(db::execute(
      conn,
      "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, "
      "expected_delivery_date, priority, pickup_required, delivery_required, order_notes, "
      "garment_instructions, subtotal, priority_surcharge_pct, priority_surcharge_amount, "
      "discount_type, discount_value, discount_amount, tax_enabled, tax_rate, tax_amount, "
      "delivery_charge, grand_total, amount_paid, payment_status, status, created_by, created_at, "
      "updated_at, surcharge_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, 0, 'UNPAID', 'RECEIVED', ?, ?, ?, ?)",
      created.order_number, input.customer_id, today, t2, input.expected_delivery_date,
      input.priority, input.pickup_required, input.delivery_required, input.order_notes,
      input.garment_instructions, fin.subtotal_cents, surcharge, fin.surcharge_cents, discount_type,
      input.discount_value, fin.discount_cents, pricing.tax_enabled, pricing.tax_rate_basis_points,
      fin.tax_cents, fin.delivery_charge_cents, fin.grand_total_cents, input.created_by, t1, t1,
      pricing.surcharge_type));
  // Read before any other insert: it gives the connection's latest row id, which the order lines
  // would replace.
  created.order_id = conn.last_insert_rowid();

  QS_TRY(insert_order_lines(conn, created.order_id, input.items, priced.line_totals, t1));
  QS_TRY(insert_status_change(
      conn, {created.order_id, std::nullopt, "RECEIVED", input.created_by, "Order created", t1}));

  created.payment_status = payment_status_of(0, fin.grand_total_cents);
  if (input.payment) {
    const orders::PaymentInput& pay = *input.payment;
    QS_TRY(
        insert_payment(conn, {created.order_id, input.customer_id, today,
                              format_rfc3339_utc(now_utc()), pay.amount_cents, pay.payment_method,
                              pay.reference_number, pay.notes, input.created_by, t1}));
    // The order row was inserted with nothing paid, so the payment must be carried over to it as
    // well.
    QS_TRY(set_order_paid(conn, created.order_id, pay.amount_cents, fin.grand_total_cents, t1));
    created.payment_status = payment_status_of(pay.amount_cents, fin.grand_total_cents);
  }

  // The pickup that brought the garments is done by the time they are
  // booked in; the delivery waits for its driver and slot.
  if (input.pickup_required) {
    QS_TRY(insert_pickup_delivery(conn, {created.order_id, input.customer_id, "PICKUP", today},
                                  "COMPLETED", t1));
  }
  if (input.delivery_required) {
    // Without a requested date the delivery is planned two days from today, while the order row
    // keeps its expected date empty.
    QS_TRY(insert_pickup_delivery(conn,
                                  {created.order_id, input.customer_id, "DELIVERY",
                                   default_delivery_date(input.expected_delivery_date, today)},
                                  "SCHEDULED", t1));
  }

  // "items" counts the order's lines, not the pieces in them.
  nlohmann::ordered_json details{{"order_number", created.order_number},
                                 {"grand_total", fin.grand_total_cents},
                                 {"items", input.items.size()}};
  // A failure here fails the whole call, so once the caller rolls back no order stays without its
  // audit row.
  QS_TRY(write_audit_row(conn, "ORDER_CREATED", "ORDER", created.order_id, input.created_by,
                         details, t1));
  return created;
}

}  // namespace qs::orders
