// One customer's details: the customer, the totals of its orders and
// payments, and its account statement with a running balance.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "customers/customer.h"
#include "db/database.h"

namespace qs::customers {

// One statement line. Ids of different kinds come from different tables and
// may repeat within one ledger.
struct CustomerLedgerEntry {
  int64_t id = 0;
  std::string transaction_type;  // OPENING_BALANCE, ORDER or PAYMENT
  std::string description;
  int64_t debit_cents = 0;
  int64_t credit_cents = 0;
  int64_t running_balance_cents = 0;
  std::string transaction_date;
};
constexpr auto describe_record(std::type_identity<CustomerLedgerEntry>) {
  using R = CustomerLedgerEntry;
  return record<R>("CustomerLedgerEntry", field<&R::id>("id"),
                   field<&R::transaction_type>("transaction_type"),
                   field<&R::description>("description"), field<&R::debit_cents>("debit_cents"),
                   field<&R::credit_cents>("credit_cents"),
                   field<&R::running_balance_cents>("running_balance_cents"),
                   field<&R::transaction_date>("transaction_date"));
}

struct CustomerDetails {
  Customer customer;
  std::vector<CustomerLedgerEntry> ledger;  // oldest first
  int64_t total_orders = 0;                 // non-cancelled orders
  int64_t total_paid_cents = 0;             // non-void payments
};
constexpr auto describe_record(std::type_identity<CustomerDetails>) {
  using R = CustomerDetails;
  return record<R>("CustomerDetails", field<&R::customer>("customer"), field<&R::ledger>("ledger"),
                   field<&R::total_orders>("total_orders"),
                   field<&R::total_paid_cents>("total_paid_cents"));
}

// The customer (the walk-in one too) with its ledger: every opening-balance
// transaction first, then its non-cancelled orders (debits) and non-void
// payments (credits) merged by date text, an order before a payment of the
// same date. The totals read 0 when their query fails. Fails with "Query
// returned no rows" for an unknown id and with the database's text when a
// ledger row cannot be read; a running balance beyond 64 bits is refused.
Result<CustomerDetails> get_customer_details(const db::Connection& conn, int64_t customer_id);

}  // namespace qs::customers
