// Reports per customer: outstanding balances, activity, and one customer's
// statement. Same reading rules as order_reports.h. Opening balances of the
// customer accounts are part of none of them.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::reports {

// A customer with unpaid orders that are not cancelled; money in cents.
struct OutstandingReportRow {
  int64_t customer_id = 0;
  std::string name;
  std::string mobile;
  int64_t unpaid_orders_count = 0;
  int64_t total_amount = 0;
  int64_t total_paid = 0;
  int64_t outstanding_balance = 0;
};
constexpr auto describe_record(std::type_identity<OutstandingReportRow>) {
  using R = OutstandingReportRow;
  return record<R>("OutstandingReportRow", field<&R::customer_id>("customer_id"),
                   field<&R::name>("name"), field<&R::mobile>("mobile"),
                   field<&R::unpaid_orders_count>("unpaid_orders_count"),
                   field<&R::total_amount>("total_amount"), field<&R::total_paid>("total_paid"),
                   field<&R::outstanding_balance>("outstanding_balance"));
}

// A customer's orders that are not cancelled, counted and summed.
struct CustomerActivityRow {
  int64_t customer_id = 0;
  std::string name;
  std::string mobile;
  int64_t total_orders = 0;
  int64_t total_spend = 0;
  int64_t average_order_value = 0;
  std::optional<std::string> last_order_date;
};
constexpr auto describe_record(std::type_identity<CustomerActivityRow>) {
  using R = CustomerActivityRow;
  return record<R>("CustomerActivityRow", field<&R::customer_id>("customer_id"),
                   field<&R::name>("name"), field<&R::mobile>("mobile"),
                   field<&R::total_orders>("total_orders"), field<&R::total_spend>("total_spend"),
                   field<&R::average_order_value>("average_order_value"),
                   field<&R::last_order_date>("last_order_date"));
}

// One order (a debit) or payment (a credit) of a statement.
struct StatementRow {
  std::string date;
  std::string tx_type;  // "ORDER" or "PAYMENT"
  std::string reference;
  int64_t debit = 0;
  int64_t credit = 0;
  int64_t running_balance = 0;
};
constexpr auto describe_record(std::type_identity<StatementRow>) {
  using R = StatementRow;
  return record<R>("StatementRow", field<&R::date>("date"), field<&R::tx_type>("tx_type"),
                   field<&R::reference>("reference"), field<&R::debit>("debit"),
                   field<&R::credit>("credit"), field<&R::running_balance>("running_balance"));
}

// Each hands `take` its report's rows as its statements step, holding no
// more than SQLite's sort of one row per customer (or of one customer's
// orders and payments), and stops at the first failure, of `take` or of
// the reading, with its text.

// Per customer, over their orders that are not cancelled and owe more than
// they were paid: the count and the sums, largest balance first (equal
// balances in the engine's order). The walk-in customer included.
Status for_each_owing_customer(const db::Connection& conn,
                               const db::RowTake<OutstandingReportRow>& take);

// Every customer (inactive and system ones too) with the count, spend,
// average (truncated toward zero; 0 without orders) and last order date of
// their orders that are not cancelled; largest spend first.
Status for_each_customer_activity(const db::Connection& conn,
                                  const db::RowTake<CustomerActivityRow>& take);

// The customer's orders that are not cancelled (debits) and the payments that
// are not void on any of their orders (credits, by the payment's calendar
// date), in date order; on one date the orders come first (by id), then the
// payments (by stored date text, then id). Each row carries the balance
// after it. An unknown customer gives no rows. Fails with
// kAmountsTooLargeText when the balance leaves the 64-bit range.
Status for_each_statement_row(const db::Connection& conn, int64_t customer_id,
                              const db::RowTake<StatementRow>& take);

}  // namespace qs::reports
