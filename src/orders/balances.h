// The customers who owe money: opening balance and unpaid orders.
//
// Thread safety: uses only the connection passed in; writers rely on the caller's transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::orders {

struct OutstandingCustomer {
  int64_t customer_id = 0;
  std::string customer_code;
  std::string name;
  std::string mobile;
  int64_t opening_balance_cents = 0;
  int64_t order_outstanding_cents = 0;  // over the non-cancelled orders
  int64_t total_outstanding_cents = 0;
};
constexpr auto describe_record(std::type_identity<OutstandingCustomer>) {
  using R = OutstandingCustomer;
  return record<R>("OutstandingCustomer", field<&R::customer_id>("customer_id"),
                   field<&R::customer_code>("customer_code"), field<&R::name>("name"),
                   field<&R::mobile>("mobile"),
                   field<&R::opening_balance_cents>("opening_balance_cents"),
                   field<&R::order_outstanding_cents>("order_outstanding_cents"),
                   field<&R::total_outstanding_cents>("total_outstanding_cents"));
}

// Hands `take` every customer (walk-in and inactive included) whose opening
// balance or order outstanding, each taken alone, is above 0, by name, as
// the statement steps; with a `search`, only those it finds as the
// outstanding list's search does (OutstandingFilter). Stops at the first
// failure, of `take`, of the database or of a total too large, with its text.
Status for_each_outstanding(const db::Connection& conn,
                            const std::function<Status(const OutstandingCustomer&)>& take,
                            const std::optional<std::string>& search = std::nullopt);

// One page of the outstanding list: its rows, how many customers the filter
// finds and the sums of their balances.
struct OutstandingPage {
  std::vector<OutstandingCustomer> rows;
  int64_t total = 0;
  int64_t total_cents = 0;
  int64_t order_cents = 0;
  int64_t opening_cents = 0;
};
constexpr auto describe_record(std::type_identity<OutstandingPage>) {
  using R = OutstandingPage;
  return record<R>("OutstandingPage", field<&R::rows>("rows"), field<&R::total>("total"),
                   field<&R::total_cents>("total_cents"), field<&R::order_cents>("order_cents"),
                   field<&R::opening_cents>("opening_cents"));
}

struct OutstandingFilter {
  // Held by the name or code (ASCII letter case aside) or by the mobile as typed.
  std::optional<std::string> search;
  // "<key>_<asc|desc>" with key name, opening, order or total; none is
  // "total_desc". Equal keys keep get_outstanding's order.
  std::optional<std::string> sort;
};

// The customers of get_outstanding under the filter, in the sort's order,
// `limit` rows from `offset`, with the count and sums over all the filter
// finds. Fails with check_page_window's texts (list_page.h) for a bad window,
// "Unknown sort: <sort>" for a sort not listed, else the database's text.
Result<OutstandingPage> get_outstanding_page(db::Connection& conn, const OutstandingFilter& filter,
                                             int64_t limit, int64_t offset);

}  // namespace qs::orders
