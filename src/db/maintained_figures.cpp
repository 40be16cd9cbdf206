/*
 * Keeps running totals of orders, order lines, payments, expenses, tasks and customer balances in
 * tables of their own, moved by SQL triggers as the rows beneath them change. Each table's
 * description says how it is counted from scratch, kUpkeeps how a change moves it, and the
 * generators turn the latter into trigger text. Installing drops, creates and fills the tables,
 * then adds indexes and triggers. Some figure tables are watched in turn, so a change can pass
 * from day to month to total rows. Two checks compare stored rows with a fresh count, so columns,
 * count and upkeep must change together.
 */
#include "db/maintained_figures.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/stored_values.h"
#include "db/amount_sums.h"
#include "db/column_domains.h"
#include "db/query_value.h"
#include "db/row_set_digest.h"

namespace qs::db {
namespace {

// One figure table as SQL text. Rows are inserted without a column list, so `body`, `recount`,
// `fill` and the upkeep's INSERTs into the table must agree in the number and order of columns.
// The views own nothing: the text behind them has to outlive the entry.
struct FigureTable {
  std::string_view name;
  std::string_view body;     // columns and key, between the parentheses
  // SQLite takes no NULL in the key of a WITHOUT ROWID table. That is why a missing status is
  // either filtered out (order_status_figures) or stored as '' (order_day_figures, task_totals),
  // in the count and in the upkeep alike. Tables keyed by an INTEGER PRIMARY KEY leave this empty.
  std::string_view options;  // after the parentheses
  // Reads the shop's own tables and no figure table, so that figures_differing_from_recount also
  // finds an error which one figure table has passed on to those summed from it.
  std::string_view recount;  // the rows the table must hold, in column order
  // The same rows taken from a table counted before it, so that a first
  // count reads each watched table once; empty: the recount itself.
  std::string_view fill = {};
};

// Every customer with their opening balance and order balance, counted from
// the rows themselves.
#define QS_BALANCES_RECOUNT                                                                      \
  "SELECT c.id AS customer_id, c.name, IFNULL((SELECT SUM(amount) FROM "                         \
  "customer_account_transactions WHERE customer_id = c.id), 0) AS opening_cents, "               \
  "IFNULL((SELECT SUM(grand_total) - SUM(IFNULL(amount_paid, 0)) FROM orders WHERE customer_id " \
  "= c.id AND status != 'CANCELLED'), 0) AS order_cents FROM customers c"
// The macro's text as a value for customer_balances; shop_counts needs the macro itself, because
// it joins the text to neighbouring literals. Orders of 1000 with 400 paid and of 500 with
// amount_paid NULL give 1500 - 400 = 1100. A cancelled order adds nothing, nor does one whose
// status is NULL, since NULL != 'CANCELLED' is not true. The outer IFNULLs give 0 to a customer
// without entries or orders.
constexpr std::string_view kBalancesRecount = QS_BALANCES_RECOUNT;

// shop_counts' rows of the outstanding list over `balances`' columns
// opening and owed: its customers and the sums of both balances.
#define QS_OUTSTANDING_COUNTS(balances)                                                         \
  "SELECT column1, CASE column1 WHEN 'outstanding_customers' THEN n WHEN "                      \
  "'outstanding_opening_cents' THEN opening ELSE owed END FROM (VALUES "                        \
  "('outstanding_customers'), ('outstanding_opening_cents'), ('outstanding_order_cents')) "     \
  "CROSS JOIN (SELECT COUNT(*) AS n, IFNULL(SUM(opening), 0) AS opening, IFNULL(SUM(owed), 0) " \
  "AS owed FROM (" balances ") WHERE opening > 0 OR owed > 0)"

// Key columns copied from the orders are declared without a type, so they
// keep the stored value and compare exactly as the orders' own columns do.
constexpr std::array<FigureTable, kFigureTableCount - 1> kTables = {{
    {"customer_order_figures",
     "customer_id INTEGER PRIMARY KEY, orders_count INTEGER NOT NULL, spend_cents INTEGER NOT "
     "NULL, paid_cents INTEGER NOT NULL, last_order_date, owing_count INTEGER NOT NULL, "
     "owing_total_cents INTEGER NOT NULL, owing_paid_cents INTEGER NOT NULL, unpaid_owing_count "
     "INTEGER NOT NULL",
     "",
     "SELECT customer_id, COUNT(*), SUM(grand_total), SUM(IFNULL(amount_paid, 0)), "
     "MAX(order_date), SUM(IFNULL(grand_total > amount_paid, 0)), SUM(IFNULL(grand_total > "
     "amount_paid, 0) * grand_total), SUM(IFNULL(grand_total > amount_paid, 0) * "
     "IFNULL(amount_paid, 0)), SUM(IFNULL(payment_status != 'PAID' AND grand_total > "
     "amount_paid, 0)) FROM orders WHERE status != 'CANCELLED' GROUP BY customer_id"},
    {"order_status_figures",
     "status PRIMARY KEY, orders_count INTEGER NOT NULL, total_cents INTEGER NOT NULL, "
     "unpaid_balance_cents INTEGER NOT NULL",
     " WITHOUT ROWID",
     "SELECT status, COUNT(*), SUM(grand_total), SUM(CASE WHEN payment_status != 'PAID' THEN "
     "grand_total - IFNULL(amount_paid, 0) ELSE 0 END) FROM orders WHERE status IS NOT NULL "
     "GROUP BY status"},
    {"open_order_due_dates", "due_date PRIMARY KEY, orders_count INTEGER NOT NULL",
     " WITHOUT ROWID",
     "SELECT expected_delivery_date, COUNT(*) FROM orders WHERE expected_delivery_date IS NOT "
     "NULL AND status NOT IN ('COMPLETED', 'CANCELLED') GROUP BY expected_delivery_date"},
    {"item_sales_days",
     "order_date, item_name, service_name, lines_count INTEGER NOT NULL, quantity INTEGER NOT "
     "NULL, revenue_cents INTEGER NOT NULL, PRIMARY KEY (order_date, item_name, service_name)",
     " WITHOUT ROWID",
     "SELECT o.order_date, oi.item_name, oi.service_name, COUNT(*), SUM(oi.quantity), "
     "SUM(oi.line_total) FROM order_items oi JOIN orders o ON o.id = oi.order_id WHERE o.status "
     "!= 'CANCELLED' GROUP BY o.order_date, oi.item_name, oi.service_name"},
    {"item_sales_totals",
     "item_name, service_name, lines_count INTEGER NOT NULL, quantity INTEGER NOT NULL, "
     "revenue_cents INTEGER NOT NULL, PRIMARY KEY (item_name, service_name)",
     " WITHOUT ROWID",
     "SELECT oi.item_name, oi.service_name, COUNT(*), SUM(oi.quantity), SUM(oi.line_total) FROM "
     "order_items oi JOIN orders o ON o.id = oi.order_id WHERE o.status != 'CANCELLED' GROUP BY "
     "oi.item_name, oi.service_name",
     "SELECT item_name, service_name, SUM(lines_count), SUM(quantity), SUM(revenue_cents) FROM "
     "item_sales_days GROUP BY item_name, service_name"},
    {"expense_totals",
     "is_void PRIMARY KEY, expenses_count INTEGER NOT NULL, amount_cents INTEGER NOT NULL",
     " WITHOUT ROWID",
     "SELECT is_void, COUNT(*), SUM(amount) FROM expenses WHERE is_void IS NOT NULL GROUP BY "
     "is_void"},
    {"payment_day_totals",
     "payment_date, payment_method, payments_count INTEGER NOT NULL, valid_cents INTEGER NOT "
     "NULL, valid_count INTEGER NOT NULL, PRIMARY KEY (payment_date, payment_method)",
     " WITHOUT ROWID",
     "SELECT payment_date, payment_method, COUNT(*), SUM(IFNULL(is_void = 0, 0) * amount), "
     "SUM(IFNULL(is_void = 0, 0)) FROM payments GROUP BY payment_date, payment_method"},
    {"payment_method_totals",
     "payment_method PRIMARY KEY, payments_count INTEGER NOT NULL, valid_cents INTEGER NOT NULL",
     " WITHOUT ROWID",
     "SELECT payment_method, COUNT(*), SUM(IFNULL(is_void = 0, 0) * amount) FROM payments GROUP "
     "BY payment_method",
     "SELECT payment_method, SUM(payments_count), SUM(valid_cents) FROM payment_day_totals GROUP "
     "BY payment_method"},
    // The per-day rows summed per month: the stored date's month, for the
    // register, and its calendar date's month ('' where it has none), for
    // the collections report.
    {"payment_month_totals",
     "month, payment_method, calendar_month, payments_count INTEGER NOT NULL, valid_cents "
     "INTEGER NOT NULL, valid_count INTEGER NOT NULL, PRIMARY KEY (month, payment_method, "
     "calendar_month)",
     " WITHOUT ROWID",
     "SELECT substr(payment_date, 1, 7), payment_method, IFNULL(substr(DATE(payment_date), 1, 7), "
     "''), COUNT(*), SUM(IFNULL(is_void = 0, 0) * amount), SUM(IFNULL(is_void = 0, 0)) FROM "
     "payments GROUP BY 1, 2, 3",
     "SELECT substr(payment_date, 1, 7), payment_method, IFNULL(substr(DATE(payment_date), 1, 7), "
     "''), SUM(payments_count), SUM(valid_cents), SUM(valid_count) FROM payment_day_totals GROUP "
     "BY 1, 2, 3"},
    {"order_day_figures",
     "order_date, status, orders_count INTEGER NOT NULL, subtotal_cents INTEGER NOT NULL, "
     "surcharge_cents INTEGER NOT NULL, discount_cents INTEGER NOT NULL, tax_cents INTEGER NOT "
     "NULL, delivery_cents INTEGER NOT NULL, total_cents INTEGER NOT NULL, items_quantity "
     "INTEGER NOT NULL, PRIMARY KEY (order_date, status)",
     " WITHOUT ROWID",
     "SELECT o.order_date, IFNULL(o.status, ''), COUNT(*), SUM(IFNULL(o.subtotal, 0)), "
     "SUM(IFNULL(o.priority_surcharge_amount, 0)), SUM(IFNULL(o.discount_amount, 0)), "
     "SUM(IFNULL(o.tax_amount, 0)), SUM(IFNULL(o.delivery_charge, 0)), SUM(IFNULL(o.grand_total, "
     "0)), SUM(IFNULL((SELECT SUM(quantity) FROM order_items WHERE order_id = o.id), 0)) FROM "
     "orders o GROUP BY 1, 2"},
    {"order_month_figures",
     "month, status, orders_count INTEGER NOT NULL, subtotal_cents INTEGER NOT NULL, "
     "surcharge_cents INTEGER NOT NULL, discount_cents INTEGER NOT NULL, tax_cents INTEGER NOT "
     "NULL, delivery_cents INTEGER NOT NULL, total_cents INTEGER NOT NULL, items_quantity "
     "INTEGER NOT NULL, PRIMARY KEY (month, status)",
     " WITHOUT ROWID",
     "SELECT substr(o.order_date, 1, 7), IFNULL(o.status, ''), COUNT(*), SUM(IFNULL(o.subtotal, "
     "0)), SUM(IFNULL(o.priority_surcharge_amount, 0)), SUM(IFNULL(o.discount_amount, 0)), "
     "SUM(IFNULL(o.tax_amount, 0)), SUM(IFNULL(o.delivery_charge, 0)), SUM(IFNULL(o.grand_total, "
     "0)), SUM(IFNULL((SELECT SUM(quantity) FROM order_items WHERE order_id = o.id), 0)) FROM "
     "orders o GROUP BY 1, 2",
     "SELECT substr(order_date, 1, 7), status, SUM(orders_count), SUM(subtotal_cents), "
     "SUM(surcharge_cents), SUM(discount_cents), SUM(tax_cents), SUM(delivery_cents), "
     "SUM(total_cents), SUM(items_quantity) FROM order_day_figures GROUP BY 1, 2"},
    {"order_total_figures",
     "status PRIMARY KEY, orders_count INTEGER NOT NULL, subtotal_cents INTEGER NOT NULL, "
     "surcharge_cents INTEGER NOT NULL, discount_cents INTEGER NOT NULL, tax_cents INTEGER NOT "
     "NULL, delivery_cents INTEGER NOT NULL, total_cents INTEGER NOT NULL, items_quantity "
     "INTEGER NOT NULL",
     " WITHOUT ROWID",
     "SELECT IFNULL(o.status, ''), COUNT(*), SUM(IFNULL(o.subtotal, 0)), "
     "SUM(IFNULL(o.priority_surcharge_amount, 0)), SUM(IFNULL(o.discount_amount, 0)), "
     "SUM(IFNULL(o.tax_amount, 0)), SUM(IFNULL(o.delivery_charge, 0)), SUM(IFNULL(o.grand_total, "
     "0)), SUM(IFNULL((SELECT SUM(quantity) FROM order_items WHERE order_id = o.id), 0)) FROM "
     "orders o GROUP BY 1",
     "SELECT status, SUM(orders_count), SUM(subtotal_cents), SUM(surcharge_cents), "
     "SUM(discount_cents), SUM(tax_cents), SUM(delivery_cents), SUM(total_cents), "
     "SUM(items_quantity) FROM order_month_figures GROUP BY 1"},
    {"customer_payment_figures",
     "customer_id INTEGER PRIMARY KEY, payments_count INTEGER NOT NULL, valid_cents INTEGER NOT "
     "NULL",
     "",
     "SELECT customer_id, COUNT(*), SUM(IFNULL(is_void = 0, 0) * amount) FROM payments GROUP BY "
     "customer_id"},
    {"task_totals", "status PRIMARY KEY, tasks_count INTEGER NOT NULL", " WITHOUT ROWID",
     "SELECT IFNULL(status, ''), COUNT(*) FROM pickup_delivery GROUP BY IFNULL(status, '')"},
    // Every customer's opening balance and what their orders still owe; the
    // outstanding list is the rows where either is above 0.
    {"customer_balances",
     "customer_id INTEGER PRIMARY KEY, name, opening_cents INTEGER NOT NULL, order_cents INTEGER "
     "NOT NULL",
     "", kBalancesRecount,
     "SELECT c.id, c.name, IFNULL(t.amount, 0), IFNULL(f.spend_cents - f.paid_cents, 0) FROM "
     "customers c LEFT JOIN customer_order_figures f ON f.customer_id = c.id LEFT JOIN (SELECT "
     "customer_id, SUM(amount) AS amount FROM customer_account_transactions GROUP BY "
     "customer_id) t ON t.customer_id = c.id"},
    // Counted last, from the figures above. Its rows stay, at 0 too.
    {"shop_counts", "name PRIMARY KEY, value INTEGER NOT NULL", " WITHOUT ROWID",
     "SELECT 'open_dated_orders', COUNT(*) FROM orders WHERE expected_delivery_date IS NOT NULL "
     "AND status NOT IN ('COMPLETED', 'CANCELLED') UNION ALL SELECT 'owing_customers', "
     "COUNT(DISTINCT customer_id) FROM orders WHERE status != 'CANCELLED' AND payment_status != "
     "'PAID' AND grand_total > amount_paid UNION ALL " QS_OUTSTANDING_COUNTS(
         "SELECT opening_cents AS opening, order_cents AS owed FROM (" QS_BALANCES_RECOUNT ")"),
     "SELECT 'open_dated_orders', IFNULL(SUM(orders_count), 0) FROM open_order_due_dates UNION "
     "ALL SELECT 'owing_customers', COUNT(*) FROM customer_order_figures WHERE "
     "unpaid_owing_count > 0 UNION ALL " QS_OUTSTANDING_COUNTS(
         "SELECT opening_cents AS opening, order_cents AS owed FROM customer_balances")},
}};

// How one watched table moves its figures. `add` is written once for both
// directions: $R stands for the row (NEW or OLD) and $S for the sign (1 when
// the row arrives, -1 when it leaves), so a removal undoes exactly what the
// addition did. `cleanup` runs after a removal and deletes the rows whose
// count reached zero; `after_removal` settles what a subtraction cannot (the
// newest order date), with $K standing for a condition that lets an update
// skip it.
struct Upkeep {
  // Names the entry's three triggers: `tasks` gives figures_tasks_insert, figures_tasks_update and
  // figures_tasks_delete. It must differ from the other stems and from the names
  // trigger_statements writes out itself, such as order_lines, or creating the second trigger of
  // that name fails.
  std::string_view stem;
  // The watched table: one of the shop's own, or another figure table, in which case this entry
  // runs as a consequence of the trigger that moved that table.
  std::string_view table;
  // Serves twice, as the UPDATE OF list and, through any_changed, as the WHEN condition. It has to
  // name each column that `add` reads from the row; with one left out, an update of that column
  // alone would leave the figures as they were.
  std::string_view columns;  // a change of any of them moves the figures
  // One or more whole statements, each ending in a semicolon, because they are joined with others
  // into a trigger body. They are mostly upserts: the first row for a key creates the figure row
  // and later ones add to it. A removal runs the same upsert with negative amounts and expects the
  // row to exist already.
  std::string_view add;
  // The recounts group existing rows and so have no group with a count of 0. A figure row left
  // behind at 0 would therefore count as a difference. Empty where the target's rows stay, as in
  // shop_counts. It may name OLD only, since the delete trigger uses it too.
  std::string_view cleanup;
  // With orders dated 1 March and 5 March, removing the later one lowers the count from 2 to 1 but
  // leaves 5 March as the newest date; this statement reads the orders again and finds 1 March.
  // Empty for entries that hold only sums and counts.
  std::string_view after_removal = {};
};

// Entries on figure tables carry a change onward: a raised grand_total moves
// customer_order_figures, whose trigger moves customer_balances, whose trigger moves the
// outstanding rows of shop_counts. A customer counted there brings both balances, whatever their
// sign: an opening balance of -200 with 700 owed on orders adds 1 customer, -200 and 700. The
// array's size has to match its entries, because a slot left over would be an empty entry and
// produce malformed SQL.
constexpr std::array<Upkeep, 18> kUpkeeps = {{
    {"customer_orders", "orders",
     "customer_id, order_date, grand_total, amount_paid, payment_status, status",
     "INSERT INTO customer_order_figures SELECT $R.customer_id, $S, $S * $R.grand_total, $S * "
     "IFNULL($R.amount_paid, 0), CASE WHEN $S > 0 THEN $R.order_date END, $S * "
     "IFNULL($R.grand_total > $R.amount_paid, 0), $S * IFNULL($R.grand_total > $R.amount_paid, "
     "0) * $R.grand_total, $S * IFNULL($R.grand_total > $R.amount_paid, 0) * "
     "IFNULL($R.amount_paid, 0), $S * IFNULL($R.payment_status != 'PAID' AND $R.grand_total > "
     "$R.amount_paid, 0) WHERE $R.status != 'CANCELLED' ON CONFLICT (customer_id) DO UPDATE SET "
     "orders_count = orders_count + excluded.orders_count, spend_cents = spend_cents + "
     "excluded.spend_cents, paid_cents = paid_cents + excluded.paid_cents, last_order_date = "
     "CASE WHEN last_order_date IS NULL OR excluded.last_order_date > last_order_date THEN "
     "excluded.last_order_date ELSE last_order_date END, owing_count = owing_count + "
     "excluded.owing_count, owing_total_cents = owing_total_cents + excluded.owing_total_cents, "
     "owing_paid_cents = owing_paid_cents + excluded.owing_paid_cents, unpaid_owing_count = "
     "unpaid_owing_count + excluded.unpaid_owing_count;",
     "DELETE FROM customer_order_figures WHERE customer_id = OLD.customer_id AND orders_count = "
     "0;",
     // Only a leaving order that held the newest date makes the customer's
     // orders be read again (a payment on that order does not).
     "UPDATE customer_order_figures SET last_order_date = (SELECT MAX(order_date) FROM orders "
     "WHERE customer_id = OLD.customer_id AND status != 'CANCELLED') WHERE customer_id = "
     "OLD.customer_id AND last_order_date = OLD.order_date AND OLD.status != 'CANCELLED'$K;"},
    {"order_status", "orders", "status, grand_total, amount_paid, payment_status",
     "INSERT INTO order_status_figures SELECT $R.status, $S, $S * $R.grand_total, $S * CASE WHEN "
     "$R.payment_status != 'PAID' THEN $R.grand_total - IFNULL($R.amount_paid, 0) ELSE 0 END "
     "WHERE $R.status IS NOT NULL ON CONFLICT (status) DO UPDATE SET orders_count = orders_count "
     "+ excluded.orders_count, total_cents = total_cents + excluded.total_cents, "
     "unpaid_balance_cents = unpaid_balance_cents + excluded.unpaid_balance_cents;",
     "DELETE FROM order_status_figures WHERE status = OLD.status AND orders_count = 0;"},
    {"due_dates", "orders", "expected_delivery_date, status",
     "INSERT INTO open_order_due_dates SELECT $R.expected_delivery_date, $S WHERE "
     "$R.expected_delivery_date IS NOT NULL AND $R.status NOT IN ('COMPLETED', 'CANCELLED') ON "
     "CONFLICT (due_date) DO UPDATE SET orders_count = orders_count + excluded.orders_count; "
     "INSERT INTO shop_counts SELECT 'open_dated_orders', $S WHERE $R.expected_delivery_date IS "
     "NOT NULL AND $R.status NOT IN ('COMPLETED', 'CANCELLED') ON CONFLICT (name) DO UPDATE SET "
     "value = value + excluded.value;",
     "DELETE FROM open_order_due_dates WHERE due_date = OLD.expected_delivery_date AND "
     "orders_count = 0;"},
    {"item_lines", "order_items", "order_id, item_name, service_name, quantity, line_total",
     "INSERT INTO item_sales_days SELECT o.order_date, $R.item_name, $R.service_name, $S, $S * "
     "$R.quantity, $S * $R.line_total FROM orders o WHERE o.id = $R.order_id AND o.status != "
     "'CANCELLED' ON CONFLICT (order_date, item_name, service_name) DO UPDATE SET lines_count = "
     "lines_count + excluded.lines_count, quantity = quantity + excluded.quantity, revenue_cents "
     "= revenue_cents + excluded.revenue_cents; INSERT INTO item_sales_totals SELECT "
     "$R.item_name, $R.service_name, $S, $S * $R.quantity, $S * $R.line_total FROM orders o "
     "WHERE o.id = $R.order_id AND o.status != 'CANCELLED' ON CONFLICT (item_name, "
     "service_name) DO UPDATE SET lines_count = lines_count + excluded.lines_count, quantity = "
     "quantity + excluded.quantity, revenue_cents = revenue_cents + excluded.revenue_cents;",
     "DELETE FROM item_sales_days WHERE lines_count = 0 AND order_date = (SELECT order_date FROM "
     "orders WHERE id = OLD.order_id) AND item_name = OLD.item_name AND service_name = "
     "OLD.service_name; DELETE FROM item_sales_totals WHERE lines_count = 0 AND item_name = "
     "OLD.item_name AND service_name = OLD.service_name;"},
    {"expenses", "expenses", "is_void, amount",
     "INSERT INTO expense_totals SELECT $R.is_void, $S, $S * $R.amount WHERE $R.is_void IS NOT "
     "NULL ON CONFLICT (is_void) DO UPDATE SET expenses_count = expenses_count + "
     "excluded.expenses_count, amount_cents = amount_cents + excluded.amount_cents;",
     "DELETE FROM expense_totals WHERE is_void = OLD.is_void AND expenses_count = 0;"},
    {"payments", "payments", "payment_date, payment_method, is_void, amount",
     "INSERT INTO payment_day_totals SELECT $R.payment_date, $R.payment_method, $S, $S * "
     "IFNULL($R.is_void = 0, 0) * $R.amount, $S * IFNULL($R.is_void = 0, 0) ON CONFLICT "
     "(payment_date, payment_method) DO UPDATE SET payments_count = payments_count + "
     "excluded.payments_count, valid_cents = valid_cents + excluded.valid_cents, valid_count = "
     "valid_count + excluded.valid_count; INSERT INTO payment_method_totals SELECT "
     "$R.payment_method, $S, $S * "
     "IFNULL($R.is_void = 0, 0) * $R.amount ON CONFLICT (payment_method) DO UPDATE SET "
     "payments_count = payments_count + excluded.payments_count, valid_cents = valid_cents + "
     "excluded.valid_cents;",
     "DELETE FROM payment_day_totals WHERE payment_date = OLD.payment_date AND payment_method = "
     "OLD.payment_method AND payments_count = 0; DELETE FROM payment_method_totals WHERE "
     "payment_method = OLD.payment_method AND payments_count = 0;"},
    // Its lines' quantities move with their order (kOrderDayLinesAdd), so a
    // day's row goes only when both its orders and its quantity reach 0.
    {"order_days", "orders",
     "order_date, status, subtotal, priority_surcharge_amount, discount_amount, tax_amount, "
     "delivery_charge, grand_total",
     "INSERT INTO order_day_figures SELECT $R.order_date, IFNULL($R.status, ''), $S, $S * "
     "IFNULL($R.subtotal, 0), $S * IFNULL($R.priority_surcharge_amount, 0), $S * "
     "IFNULL($R.discount_amount, 0), $S * IFNULL($R.tax_amount, 0), $S * "
     "IFNULL($R.delivery_charge, 0), $S * IFNULL($R.grand_total, 0), 0 ON CONFLICT (order_date, "
     "status) DO UPDATE SET orders_count = orders_count + excluded.orders_count, subtotal_cents "
     "= subtotal_cents + excluded.subtotal_cents, surcharge_cents = surcharge_cents + "
     "excluded.surcharge_cents, discount_cents = discount_cents + excluded.discount_cents, "
     "tax_cents = tax_cents + excluded.tax_cents, delivery_cents = delivery_cents + "
     "excluded.delivery_cents, total_cents = total_cents + excluded.total_cents;",
     "DELETE FROM order_day_figures WHERE order_date = OLD.order_date AND status = "
     "IFNULL(OLD.status, '') AND orders_count = 0 AND items_quantity = 0;"},
    {"order_day_lines", "order_items", "order_id, quantity",
     "INSERT INTO order_day_figures SELECT o.order_date, IFNULL(o.status, ''), 0, 0, 0, 0, 0, 0, "
     "0, $S * $R.quantity FROM orders o WHERE o.id = $R.order_id ON CONFLICT (order_date, "
     "status) DO UPDATE SET items_quantity = items_quantity + excluded.items_quantity;",
     "DELETE FROM order_day_figures WHERE orders_count = 0 AND items_quantity = 0 AND "
     "(order_date, status) IN (SELECT order_date, IFNULL(status, '') FROM orders WHERE id = "
     "OLD.order_id);"},
    {"customer_payments", "payments", "customer_id, is_void, amount",
     "INSERT INTO customer_payment_figures SELECT $R.customer_id, $S, $S * IFNULL($R.is_void = "
     "0, 0) * $R.amount ON CONFLICT (customer_id) DO UPDATE SET payments_count = payments_count "
     "+ excluded.payments_count, valid_cents = valid_cents + excluded.valid_cents;",
     "DELETE FROM customer_payment_figures WHERE customer_id = OLD.customer_id AND "
     "payments_count = 0;"},
    {"tasks", "pickup_delivery", "status",
     "INSERT INTO task_totals SELECT IFNULL($R.status, ''), $S ON CONFLICT (status) DO UPDATE SET "
     "tasks_count = tasks_count + excluded.tasks_count;",
     "DELETE FROM task_totals WHERE status = IFNULL(OLD.status, '') AND tasks_count = 0;"},
    // The month rows move with the day rows they sum.
    {"payment_months", "payment_day_totals",
     "payment_date, payment_method, payments_count, valid_cents, valid_count",
     "INSERT INTO payment_month_totals SELECT substr($R.payment_date, 1, 7), $R.payment_method, "
     "IFNULL(substr(DATE($R.payment_date), 1, 7), ''), $S * $R.payments_count, $S * "
     "$R.valid_cents, $S * $R.valid_count ON CONFLICT (month, payment_method, calendar_month) DO "
     "UPDATE SET payments_count = payments_count + excluded.payments_count, valid_cents = "
     "valid_cents + excluded.valid_cents, valid_count = valid_count + excluded.valid_count;",
     "DELETE FROM payment_month_totals WHERE month = substr(OLD.payment_date, 1, 7) AND "
     "payment_method = OLD.payment_method AND calendar_month = "
     "IFNULL(substr(DATE(OLD.payment_date), 1, 7), '') AND payments_count = 0;"},
    {"order_months", "order_day_figures",
     "order_date, status, orders_count, subtotal_cents, surcharge_cents, discount_cents, "
     "tax_cents, delivery_cents, total_cents, items_quantity",
     "INSERT INTO order_month_figures SELECT substr($R.order_date, 1, 7), $R.status, $S * "
     "$R.orders_count, $S * $R.subtotal_cents, $S * $R.surcharge_cents, $S * $R.discount_cents, "
     "$S * $R.tax_cents, $S * $R.delivery_cents, $S * $R.total_cents, $S * $R.items_quantity ON "
     "CONFLICT (month, status) DO UPDATE SET orders_count = orders_count + "
     "excluded.orders_count, subtotal_cents = subtotal_cents + excluded.subtotal_cents, "
     "surcharge_cents = surcharge_cents + excluded.surcharge_cents, discount_cents = "
     "discount_cents + excluded.discount_cents, tax_cents = tax_cents + excluded.tax_cents, "
     "delivery_cents = delivery_cents + excluded.delivery_cents, total_cents = total_cents + "
     "excluded.total_cents, items_quantity = items_quantity + excluded.items_quantity;",
     "DELETE FROM order_month_figures WHERE month = substr(OLD.order_date, 1, 7) AND status = "
     "OLD.status AND orders_count = 0 AND items_quantity = 0;"},
    {"order_totals", "order_month_figures",
     "status, orders_count, subtotal_cents, surcharge_cents, discount_cents, tax_cents, "
     "delivery_cents, total_cents, items_quantity",
     "INSERT INTO order_total_figures SELECT $R.status, $S * $R.orders_count, $S * "
     "$R.subtotal_cents, $S * $R.surcharge_cents, $S * $R.discount_cents, $S * $R.tax_cents, $S "
     "* $R.delivery_cents, $S * $R.total_cents, $S * $R.items_quantity ON CONFLICT (status) DO "
     "UPDATE SET orders_count = orders_count + excluded.orders_count, subtotal_cents = "
     "subtotal_cents + excluded.subtotal_cents, surcharge_cents = surcharge_cents + "
     "excluded.surcharge_cents, discount_cents = discount_cents + excluded.discount_cents, "
     "tax_cents = tax_cents + excluded.tax_cents, delivery_cents = delivery_cents + "
     "excluded.delivery_cents, total_cents = total_cents + excluded.total_cents, items_quantity "
     "= items_quantity + excluded.items_quantity;",
     "DELETE FROM order_total_figures WHERE status = OLD.status AND orders_count = 0 AND "
     "items_quantity = 0;"},
    // A customer's balances: the row comes and goes with the customer (and
    // is counted again when its id or name changes), the opening balance
    // moves with the account's entries and the order balance with the
    // customer's order figures.
    {"customer_balances", "customers", "id, name",
     "INSERT INTO customer_balances SELECT $R.id, $R.name, IFNULL((SELECT SUM(amount) FROM "
     "customer_account_transactions WHERE customer_id = $R.id), 0), IFNULL((SELECT spend_cents - "
     "paid_cents FROM customer_order_figures WHERE customer_id = $R.id), 0) WHERE $S > 0;",
     "DELETE FROM customer_balances WHERE customer_id = OLD.id;"},
    {"opening_balances", "customer_account_transactions", "customer_id, amount",
     "UPDATE customer_balances SET opening_cents = opening_cents + $S * $R.amount WHERE "
     "customer_id = $R.customer_id;",
     ""},
    {"order_balances", "customer_order_figures", "customer_id, spend_cents, paid_cents",
     "UPDATE customer_balances SET order_cents = order_cents + $S * ($R.spend_cents - "
     "$R.paid_cents) WHERE customer_id = $R.customer_id;",
     ""},
    {"outstanding_counts", "customer_balances", "opening_cents, order_cents",
     "INSERT INTO shop_counts SELECT column1, $S * column2 FROM (VALUES "
     "('outstanding_customers', 1), ('outstanding_opening_cents', $R.opening_cents), "
     "('outstanding_order_cents', $R.order_cents)) WHERE $R.opening_cents > 0 OR "
     "$R.order_cents > 0 ON CONFLICT (name) DO UPDATE SET value = value + excluded.value;",
     ""},
    // A customer starts or stops owing only as their own figures move.
    {"owing_customers", "customer_order_figures", "unpaid_owing_count",
     "INSERT INTO shop_counts SELECT 'owing_customers', $S WHERE $R.unpaid_owing_count > 0 ON "
     "CONFLICT (name) DO UPDATE SET value = value + excluded.value;",
     ""},
}};

// An order's lines move with the order when it enters or leaves the
// cancelled state or changes date. Written for the order ($R); the lines are
// read from order_items.
constexpr std::string_view kOrderLinesAdd =
    "INSERT INTO item_sales_days SELECT $R.order_date, item_name, service_name, $S * COUNT(*), "
    "$S * SUM(quantity), $S * SUM(line_total) FROM order_items WHERE order_id = $R.id AND "
    "$R.status != 'CANCELLED' GROUP BY item_name, service_name ON CONFLICT (order_date, "
    "item_name, service_name) DO UPDATE SET lines_count = lines_count + excluded.lines_count, "
    "quantity = quantity + excluded.quantity, revenue_cents = revenue_cents + "
    "excluded.revenue_cents; INSERT INTO item_sales_totals SELECT item_name, service_name, $S * "
    "COUNT(*), $S * SUM(quantity), $S * SUM(line_total) FROM order_items WHERE order_id = $R.id "
    "AND $R.status != 'CANCELLED' GROUP BY item_name, service_name ON CONFLICT (item_name, "
    "service_name) DO UPDATE SET lines_count = lines_count + excluded.lines_count, quantity = "
    "quantity + excluded.quantity, revenue_cents = revenue_cents + excluded.revenue_cents;";
// Removes the rows that the order's departure brought to 0. The second DELETE finds the item and
// service pairs through order_items, so it works only while the order's lines are still there; the
// delete trigger runs BEFORE for this reason too.
constexpr std::string_view kOrderLinesCleanup =
    "DELETE FROM item_sales_days WHERE order_date = OLD.order_date AND lines_count = 0; DELETE "
    "FROM item_sales_totals WHERE lines_count = 0 AND (item_name, service_name) IN (SELECT "
    "item_name, service_name FROM order_items WHERE order_id = OLD.id);";

// An order's line quantities move with it in order_day_figures whenever
// its status or date changes, and leave before it does. Written for the
// order ($R), the lines read from order_items.
constexpr std::string_view kOrderDayLinesAdd =
    "INSERT INTO order_day_figures SELECT $R.order_date, IFNULL($R.status, ''), 0, 0, 0, 0, 0, 0, "
    "0, $S * SUM(quantity) FROM order_items WHERE order_id = $R.id GROUP BY order_id ON CONFLICT "
    "(order_date, status) DO UPDATE SET items_quantity = items_quantity + "
    "excluded.items_quantity;";
// The same condition as in the order_days cleanup, because SQLite does not define which of two
// triggers on one event runs first. When a day's only order, with a quantity of 5, changes date,
// the first trigger leaves either 0 orders and 5 pieces or 1 order and 0 pieces, and the row
// stays; the second brings both to 0 and deletes it.
constexpr std::string_view kOrderDayLinesCleanup =
    "DELETE FROM order_day_figures WHERE order_date = OLD.order_date AND status = "
    "IFNULL(OLD.status, '') AND orders_count = 0 AND items_quantity = 0;";

// Made after the fill: the calendar dates of the payment days, which the
// collections report reads a month of; and one index per sort of the
// outstanding list over the customers who owe (orders/balances.h), each
// ending in the list's own order of name and id.
constexpr std::string_view kOwing = " WHERE opening_cents > 0 OR order_cents > 0";
// Each pair is the index name and the text after ON. Both directions of a sort have their own
// index because name and customer_id ascend in either case, which reading a single index backwards
// would not give. The entries that begin with customer_balances get the kOwing condition when they
// are created.
constexpr std::array<std::pair<std::string_view, std::string_view>, kFigureIndexCount>
    kFigureIndexes = {{
        {"idx_payment_calendar_days", "payment_day_totals (DATE(payment_date))"},
        {"idx_owing_name_asc", "customer_balances (lower(name), name, customer_id)"},
        {"idx_owing_name_desc", "customer_balances (lower(name) DESC, name, customer_id)"},
        {"idx_owing_opening_asc", "customer_balances (opening_cents, name, customer_id)"},
        {"idx_owing_opening_desc", "customer_balances (opening_cents DESC, name, customer_id)"},
        {"idx_owing_order_asc", "customer_balances (order_cents, name, customer_id)"},
        {"idx_owing_order_desc", "customer_balances (order_cents DESC, name, customer_id)"},
        {"idx_owing_total_asc",
         "customer_balances (opening_cents + order_cents, name, customer_id)"},
        {"idx_owing_total_desc",
         "customer_balances (opening_cents + order_cents DESC, name, customer_id)"},
    }};

// Replaces every `mark` from left to right and never looks inside the text it has just put in.
// `mark` must not be empty: an empty one would be found at each position without moving on, and
// the loop would not end.
std::string replaced(std::string_view text, std::string_view mark, std::string_view by) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t found = text.find(mark, at);
    // After the last mark `found` is npos, and substr cuts the huge count down to what is left, so
    // this line also copies the tail before the return.
    out.append(text.substr(at, found - at));
    if (found == std::string_view::npos) return out;
    out.append(by);
    at = found + mark.size();
  }
}

// Turns "$S * $R.amount" into "1 * NEW.amount", for a row as it stands after the write.
std::string arriving(std::string_view add) {
  return replaced(replaced(add, "$R", "NEW"), "$S", "1");
}
// Turns "$S * $R.amount" into "-1 * OLD.amount". The sign is plain text, so a template must put $S
// where a literal -1 can stand, as in "$S * COUNT(*)" or "CASE WHEN $S > 0".
std::string leaving(std::string_view add) {
  return replaced(replaced(add, "$R", "OLD"), "$S", "-1");
}

// "OLD.a IS NOT NEW.a OR OLD.b IS NOT NEW.b ..." over a column list.
std::string any_changed(std::string_view columns) {
  std::string out;
  for (size_t at = 0; at < columns.size();) {
    size_t end = columns.find(',', at);
    if (end == std::string_view::npos) end = columns.size();
    std::string_view column = columns.substr(at, end - at);
    while (column.starts_with(' ')) column.remove_prefix(1);
    if (!out.empty()) out += " OR ";
    // IS NOT treats NULL as a value: amount_paid going from NULL to 500 is a change. With != the
    // comparison would be NULL, the trigger would not fire and the figures would miss the payment.
    out.append("OLD.").append(column).append(" IS NOT NEW.").append(column);
    at = end + 1;
  }
  return out;
}

// install_maintained_figures finds the triggers to drop by the pattern figures_*, so a different
// prefix here has to be matched there; otherwise the old triggers would survive the next
// installation.
constexpr std::string_view kTriggerPrefix = "CREATE TRIGGER figures_";

// Puts together one CREATE TRIGGER statement. An empty `when` leaves the condition out, so the
// trigger fires for each row; `body` must end in a semicolon, as END follows it directly.
std::string trigger(std::string_view name, std::string_view event, std::string_view when,
                    std::string_view body) {
  std::string sql =
      std::string(kTriggerPrefix) + std::string(name) + " " + std::string(event) + " FOR EACH ROW";
  if (!when.empty()) sql.append(" WHEN ").append(when);
  return sql.append(" BEGIN ").append(body).append(" END");
}

// Three triggers for each of the 18 entries and four for the lines of an order, 58 in all. As
// SQLite leaves the order of triggers on the same event undefined, a new one must give the right
// figures whether it runs before or after its neighbours.
std::vector<std::string> trigger_statements() {
  std::vector<std::string> out;
  for (const Upkeep& u : kUpkeeps) {
    const std::string stem(u.stem);
    const std::string table(u.table);
    // A deletion needs no extra condition: the statement's own WHERE already limits the reread to
    // an order that held the newest date.
    const std::string on_delete = replaced(u.after_removal, "$K", "");
    // An update that keeps the order with its customer, counted and dated
    // the same cannot lower the newest date.
    const std::string on_update = replaced(
        u.after_removal, "$K",
        " AND (OLD.customer_id IS NOT NEW.customer_id OR OLD.order_date IS NOT NEW.order_date "
        "OR NEW.status IS NULL OR NEW.status = 'CANCELLED')");
    // Subtraction comes first, since the cleanup looks for the 0 it leaves. If a customer's only
    // order goes from 1000 to 1200, the count drops from 1 to 0, the row is deleted, and the
    // arriving half inserts it again with 1 order and 1200. With a second order of 500 the row
    // stays, and its sum goes 1500, 500, 1700.
    const std::string removal = leaving(u.add) + " " + std::string(u.cleanup) + " ";
    out.push_back(trigger(stem + "_insert", "AFTER INSERT ON " + table, "", arriving(u.add)));
    // UPDATE OF fires when a statement merely names a column, even if it stores the same value.
    // The WHEN condition keeps such writes from taking the row out and putting it back for
    // nothing.
    out.push_back(trigger(stem + "_update",
                          "AFTER UPDATE OF " + std::string(u.columns) + " ON " + table,
                          any_changed(u.columns), removal + arriving(u.add) + " " + on_update));
    // It runs AFTER the deletion, so when `on_delete` reads the newest date from orders, the
    // deleted order is no longer among them.
    out.push_back(trigger(stem + "_delete", "AFTER DELETE ON " + table, "", removal + on_delete));
  }
  // 1 for an order whose lines count in the item figures, 0 for a cancelled one or one without a
  // status; the IFNULL is needed because NULL != 'CANCELLED' is NULL. COMPLETED to CANCELLED gives
  // 1 != 0 and moves the lines, while NULL to CANCELLED gives 0 != 0 and does not.
  constexpr std::string_view kCounted = "IFNULL(%.status != 'CANCELLED', 0)";
  // Takes away an order's lines grouped by item and service: two lines of one pair with quantities
  // 2 and 3 leave together as 2 lines and 5 pieces. If the old status was cancelled, the SELECT
  // finds nothing to take, as the lines were not counted.
  const std::string lines_removal =
      leaving(kOrderLinesAdd) + " " + std::string(kOrderLinesCleanup) + " ";
  // A change between two counted statuses on the same date is left out, because the item figures
  // have no status in their key. There is no trigger for a new order either: its lines are counted
  // as they are inserted into order_items.
  out.push_back(trigger("order_lines_update", "AFTER UPDATE OF status, order_date ON orders",
                        replaced(kCounted, "%", "OLD") + " != " + replaced(kCounted, "%", "NEW") +
                            " OR OLD.order_date IS NOT NEW.order_date",
                        lines_removal + arriving(kOrderLinesAdd)));
  // Before: with foreign keys on, the lines are gone by the time an AFTER
  // trigger runs, and each line's own trigger no longer finds its order.
  out.push_back(trigger("order_lines_delete", "BEFORE DELETE ON orders", "", lines_removal));
  // An order without lines writes nothing here: GROUP BY order_id then yields no row, where a bare
  // SUM would yield one NULL, which items_quantity refuses.
  const std::string day_lines_removal =
      leaving(kOrderDayLinesAdd) + " " + std::string(kOrderDayLinesCleanup) + " ";
  // Unlike the item figures, order_day_figures has the status in its key and counts cancelled
  // orders too. So each change of status moves the quantity, from the row of the old status to
  // that of the new one.
  out.push_back(trigger("order_day_quantities_update",
                        "AFTER UPDATE OF status, order_date ON orders",
                        "OLD.status IS NOT NEW.status OR OLD.order_date IS NOT NEW.order_date",
                        day_lines_removal + arriving(kOrderDayLinesAdd)));
  // Also BEFORE, so that the order's quantity has left the day's row by the time
  // figures_order_days_delete runs its cleanup after the deletion, which requires both counts to
  // be 0.
  out.push_back(
      trigger("order_day_quantities_delete", "BEFORE DELETE ON orders", "", day_lines_removal));
  return out;
}

// The tables that hold amounts (column_domains.h), each with its amount
// columns, in the list's order.
std::vector<std::pair<std::string_view, std::vector<std::string_view>>> amount_tables() {
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> tables;
  for (const auto& [table, column] : amount_columns()) {
    // Only neighbours are grouped, so amount_columns() must list a table's columns next to each
    // other. Pairs (t, a), (t, b), (u, c) give t with a and b, then u with c. A table that came
    // back later in the list would get a second entry, and with it a second row of the same key
    // and triggers of the same name.
    if (tables.empty() || tables.back().first != table) tables.push_back({table, {}});
    tables.back().second.push_back(column);
  }
  return tables;
}

// The magnitudes of `row`'s (NEW or OLD) amounts, summed; a NULL counts 0.
std::string magnitude_of(std::string_view row, const std::vector<std::string_view>& columns) {
  // Absolute values keep opposite signs from cancelling: amounts of -300 and 200 count 500, not
  // -100. The magnitude is therefore never smaller than the sum, taken without its sign, over any
  // selection of the table's amounts.
  std::string sum;
  for (const std::string_view column : columns) {
    if (!sum.empty()) sum += " + ";
    sum.append("IFNULL(abs(").append(row).append(".").append(column).append("), 0)");
  }
  return sum;
}

// amount_magnitudes: a row per table that holds amounts, kept whatever its
// sum, so that a write is judged by reading one row.
const FigureTable& magnitudes_table() {
  // One SELECT per table, joined by UNION ALL. An aggregate without GROUP BY returns a row for an
  // empty table as well, so each table has its magnitude row from the start. The triggers count on
  // that, as they only update and never insert.
  static const std::string recount = [] {
    std::string sql;
    for (const auto& [table, columns] : amount_tables()) {
      if (!sql.empty()) sql += " UNION ALL ";
      sql.append("SELECT '").append(table).append("', ");
      for (size_t i = 0; i < columns.size(); ++i) {
        // The sum over no rows, or over nothing but NULLs, is NULL. Without the IFNULL around each
        // column it would turn the table's whole magnitude NULL, which the NOT NULL column
        // refuses.
        sql.append(i == 0 ? "" : " + ")
            .append("IFNULL(SUM(abs(")
            .append(columns[i])
            .append(")), 0)");
      }
      sql.append(" FROM ").append(table);
    }
    return sql;
  }();
  // `recount` above is static because this entry keeps only a view of it; a local string would be
  // gone once the function returned.
  static const FigureTable table = {"amount_magnitudes",
                                    "table_name PRIMARY KEY, magnitude INTEGER NOT NULL",
                                    " WITHOUT ROWID", recount};
  return table;
}

const std::vector<FigureTable>& figure_tables() {
  static const std::vector<FigureTable> tables = [] {
    // The constant entries first, in their order, which the fills depend on. amount_magnitudes
    // joins them at run time because its text is built from amount_columns(), and this is why
    // kTables is one shorter than kFigureTableCount.
    std::vector<FigureTable> all(kTables.begin(), kTables.end());
    all.push_back(magnitudes_table());
    return all;
  }();
  return tables;
}

// Each table's amounts move its magnitude by what a row brings or takes;
// an update moves it by the difference in one statement, so that only a
// write that raises a table's sum past kMaxStoredSum is refused
// (table_sum_refusal, amount_sums.h), whichever command, import or hand
// makes it. SQLite takes only a literal there, so each table has its own.
std::vector<std::string> magnitude_triggers() {
  std::vector<std::string> out;
  std::string refusals;
  for (const auto& [table, columns] : amount_tables()) {
    const std::string name(table);
    std::string listed;
    for (const std::string_view column : columns) {
      listed.append(listed.empty() ? "" : ", ").append(column);
    }
    const std::string moved = "UPDATE amount_magnitudes SET magnitude = magnitude";
    const std::string where = " WHERE table_name = '" + name + "';";
    const std::string added = " + (" + magnitude_of("NEW", columns) + ")";
    const std::string taken = " - (" + magnitude_of("OLD", columns) + ")";
    out.push_back(trigger("magnitudes_" + name + "_insert", "AFTER INSERT ON " + name, "",
                          moved + added + where));
    // Subtracting and adding in two statements would go wrong above the bound. With a bound of 100
    // and a magnitude of 120, lowering an amount from 10 to 9 would first give 110 and then 119,
    // and the second step, a rise past 100, would be refused. In one statement 120 becomes 119, a
    // fall, and passes.
    out.push_back(trigger("magnitudes_" + name + "_update",
                          "AFTER UPDATE OF " + listed + " ON " + name, any_changed(listed),
                          moved + taken + added + where));
    out.push_back(trigger("magnitudes_" + name + "_delete", "AFTER DELETE ON " + name, "",
                          moved + taken + where));
    // The refusal holds no quote of its own: the table names are the schema's.
    refusals += "SELECT RAISE(ABORT, '" + table_sum_refusal(table) + "') WHERE NEW.table_name = '" +
                name + "'; ";
  }
  // Two conditions, so that a table already past the bound can still be brought down: with a bound
  // of 100, going from 98 to 101 is refused, but 120 to 110 is not. Each SELECT in the body raises
  // only for its own table. ABORT undoes the statement that caused the write and leaves the
  // transaction's earlier ones in place.
  out.push_back(trigger(
      "magnitudes_bound", "AFTER UPDATE OF magnitude ON amount_magnitudes",
      "NEW.magnitude > " + std::to_string(kMaxStoredSum) + " AND NEW.magnitude > OLD.magnitude",
      refusals));
  return out;
}

}  // namespace

// The names in the order in which the tables are filled, amount_magnitudes last.
std::vector<std::string> figure_table_names() {
  std::vector<std::string> names;
  for (const FigureTable& t : figure_tables()) names.emplace_back(t.name);
  return names;
}

// Rebuilds everything from the shop's rows, so it can be run again over a file that already has
// the figures. It returns at the first error with the work half done, for instance with tables but
// no triggers; only rolling back the caller's transaction restores what was there before.
Status install_maintained_figures(Connection& conn) {
  // Whatever an older build left goes first: its triggers (the tables'
  // own go with them) and its tables, whose columns may differ.
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> old_triggers,
                      query_texts(conn,
                                  "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name "
                                  "GLOB 'figures_*'"));
  // The names are collected in full before the first drop, so sqlite_master is not being read
  // while it changes. They come from the file rather than from the lists here, which also covers
  // triggers that no longer have an entry.
  for (const std::string& name : old_triggers) {
    QS_TRY(execute_sql(conn, "DROP TRIGGER IF EXISTS \"" + name + "\""));
  }
  for (const FigureTable& t : figure_tables()) {
    QS_TRY(execute_sql(conn, "DROP TABLE IF EXISTS " + std::string(t.name)));
  }
  for (const FigureTable& t : figure_tables()) {
    QS_TRY(execute_sql(conn, "CREATE TABLE " + std::string(t.name) + " (" + std::string(t.body) +
                                 ")" + std::string(t.options)));
  }
  // Counted before the triggers exist (the caller's transaction keeps
  // writers out meanwhile), so filling one figure table moves no other.
  for (const FigureTable& t : figure_tables()) {
    // Here the order of the list matters. customer_balances is filled from customer_order_figures,
    // and shop_counts from open_order_due_dates, customer_order_figures and customer_balances;
    // moved ahead of its source, a table would be filled from one still empty.
    const std::string_view rows = t.fill.empty() ? t.recount : t.fill;
    QS_TRY(execute_sql(conn, "INSERT INTO " + std::string(t.name) + " " + std::string(rows)));
  }
  for (const auto& [name, columns] : kFigureIndexes) {
    // Only the indexes of the outstanding list are partial. SQLite uses a partial index only for a
    // query whose own WHERE implies the index's condition, so a change to kOwing has to be made in
    // the queries that read the list as well.
    const bool owing = columns.starts_with("customer_balances");
    QS_TRY(execute_sql(conn, "CREATE INDEX " + std::string(name) + " ON " + std::string(columns) +
                                 (owing ? std::string(kOwing) : std::string())));
  }
  for (const std::string& sql : trigger_statements()) QS_TRY(execute_sql(conn, sql));
  // The magnitudes' bound comes last too. The fill above is therefore not judged by it, and a shop
  // whose amounts already exceed the bound still gets its figures; from then on only a write that
  // raises such a sum is refused.
  for (const std::string& sql : magnitude_triggers()) QS_TRY(execute_sql(conn, sql));
  return Status::Ok();
}

// Compares one table with a count by digests of both row sets. It uses the `fill` where there is
// one, which is cheaper than a recount but judges the table only against those it is summed from:
// item_sales_totals equals the count if it agrees with item_sales_days, even when both are wrong.
// A full answer therefore needs the source tables checked as well.
Result<bool> figure_table_equals_count(const Connection& conn, const std::string& table) {
  const std::vector<FigureTable>& tables = figure_tables();
  const auto found = std::find_if(tables.begin(), tables.end(),
                                  [&](const FigureTable& t) { return t.name == table; });
  // An unknown name counts as not equal rather than as an error. The test also comes before
  // `table` is put into SQL text below, so only names from the list get there.
  if (found == tables.end()) return false;
  QS_ASSIGN_OR_RETURN(const int64_t columns,
                      query_int(conn, "SELECT count(*) FROM pragma_table_info(?)", table));
  QS_ASSIGN_OR_RETURN(const RowSetDigest digest, RowSetDigest::on(conn));
  // The main prefix matters because SQLite looks for an unqualified name among the temporary
  // tables first.
  QS_ASSIGN_OR_RETURN(const std::string held,
                      digest.of_rows("SELECT * FROM main." + table, static_cast<int>(columns)));
  const std::string_view rows = found->fill.empty() ? found->recount : found->fill;
  QS_ASSIGN_OR_RETURN(const std::string counted,
                      digest.of_rows(std::string(rows), static_cast<int>(columns)));
  return held == counted;
}

// Names each table that differs from a recount of the shop's own rows. It does not use the `fill`,
// so a wrong day row is found at its source and not hidden by month rows that agree with it. The
// price is that the shop's tables are read again for each figure table.
Result<std::vector<std::string>> figures_differing_from_recount(const Connection& conn) {
  std::vector<std::string> differing;
  for (const FigureTable& t : figure_tables()) {
    const std::string kept = "SELECT * FROM " + std::string(t.name);
    // Wrapped: a compound recount would otherwise bind to the EXCEPT.
    const std::string recount = "SELECT * FROM (" + std::string(t.recount) + ")";
    // EXCEPT works one way only, so both directions are counted. A stored count of 3 where the
    // recount has 4 appears once in each, giving 2; a missing or a surplus row gives 1. Unlike =,
    // EXCEPT treats two NULLs as the same, so a customer whose last_order_date is NULL on both
    // sides does not differ.
    QS_ASSIGN_OR_RETURN(
        const int64_t wrong,
        query_int(conn, "SELECT COUNT(*) FROM (SELECT * FROM (" + kept + " EXCEPT " + recount +
                            ") UNION ALL SELECT * FROM (" + recount + " EXCEPT " + kept + "))"));
    if (wrong != 0) differing.emplace_back(t.name);
  }
  return differing;
}

}  // namespace qs::db
