#include "reports/money_reports.h"

#include <sqlite3.h>

#include <optional>
#include <string>

#include "core/money.h"
#include "db/filtered_query.h"
#include "db/query_value.h"
#include "db/range_figures.h"
#include "reports/report_page.h"

namespace qs::reports {
namespace {

// The first and last stored payment dates of a range's payments.
struct StoredDates {
  std::string first;
  std::string last;
};

// `walked`: the stored dates the walk of the stored date's index is bounded
// by, or nothing for a read SQLite picks.
db::FilteredQuery collections_query(const ReportRange& range,
                                    const std::optional<StoredDates>& walked) {
  db::FilteredQuery q(
      "SELECT p.id, p.payment_date, p.payment_method, o.order_number, c.name, "
      "p.reference_number, p.amount FROM payments p" +
      std::string(walked ? " INDEXED BY idx_payments_date" : "") +
      " JOIN orders o ON p.order_id = o.id "
      "JOIN customers c ON o.customer_id = c.id WHERE p.is_void = 0");
  add_range_filters(q, "DATE(p.payment_date)", range);
  if (walked) {
    q.text_filter(" AND p.payment_date >= ?", walked->first);
    q.text_filter(" AND p.payment_date <= ?", walked->last);
  }
  q.append(" ORDER BY p.payment_date DESC, p.id DESC");
  return q;
}

// How many payments of the range are not void, and their sum. Foreign keys
// hold every payment to an existing order and customer, so the figures are
// those kept per stored payment date and method, and per month of its
// calendar date (db/maintained_figures.h), whose calendar date is taken as
// the rows'. A month row of payments without one is held by no bound.
Status read_collections_totals(const db::Connection& conn, const ReportRange& range, int64_t* count,
                               int64_t* cents) {
  constexpr db::DayAndMonthFigures kCalendarFigures = {"p",
                                                       "payment_day_totals",
                                                       "DATE(p.payment_date)",
                                                       "payment_month_totals",
                                                       "p.calendar_month",
                                                       " AND p.calendar_month != ''"};
  db::FilteredQuery totals = db::figures_in_range(
      kCalendarFigures,
      "SELECT COALESCE(SUM(valid_count), 0), COALESCE(SUM(valid_cents), 0) FROM (",
      "valid_count, valid_cents", range.start_date, range.end_date, [](db::FilteredQuery&) {});
  totals.append(")");
  return read_totals(conn, totals, {count, cents});
}

// The collections of a range of `count` payments. SQLite reads a range's
// payments by the calendar-date index and sorts them all, which grows with
// the range, so a larger range walks the stored date's index newest first,
// which needs no sort. The walk covers only the stored dates between the
// range's first and last payment, read from the figures kept per stored
// date (a stored date's calendar date need not sort with it: a time with
// an offset may fall on another day), so that it costs about the range's
// payments, not the shop's.
Result<db::FilteredQuery> collections_of(const db::Connection& conn, const ReportRange& range,
                                         int64_t count) {
  if (is_all_time(range)) return collections_query(range, StoredDates{});
  if (count <= kMostRowsSorted) return collections_query(range, std::nullopt);
  db::FilteredQuery ends(
      "SELECT MIN(payment_date), MAX(payment_date) FROM payment_day_totals WHERE valid_count > 0");
  add_range_filters(ends, "DATE(payment_date)", range);
  QS_ASSIGN_OR_RETURN(auto stmt, ends.prepare(conn));
  QS_TRY(stmt.step_row());
  StoredDates dates;
  // Only texts bound the walk: every value between two texts is a text,
  // and any other kind sorts apart from them.
  if (sqlite3_column_type(stmt.handle(), 0) == SQLITE_TEXT &&
      sqlite3_column_type(stmt.handle(), 1) == SQLITE_TEXT) {
    QS_ASSIGN_OR_RETURN(dates.first, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(dates.last, stmt.get_text(1));
  }
  return collections_query(range, dates);
}

}  // namespace

Status for_each_collection(const db::Connection& conn, const ReportRange& range,
                           const db::RowTake<CollectionsReportRow>& take) {
  int64_t count = 0;
  int64_t cents = 0;
  QS_TRY(read_collections_totals(conn, range, &count, &cents));
  QS_ASSIGN_OR_RETURN(const db::FilteredQuery q, collections_of(conn, range, count));
  return db::for_each_filtered_row<CollectionsReportRow>(conn, q, take);
}

Result<CollectionsReportPage> get_report_collections_page(const db::Connection& conn,
                                                          const ReportRange& range, int64_t limit,
                                                          int64_t offset) {
  CollectionsReportPage page;
  QS_TRY(read_collections_totals(conn, range, &page.total, &page.total_cents));
  // A page of the walk stops at its window.
  QS_ASSIGN_OR_RETURN(db::FilteredQuery q, collections_of(conn, range, page.total));
  QS_TRY(add_page_window(q, limit, offset));
  QS_ASSIGN_OR_RETURN(page.rows, db::query_filtered_rows<CollectionsReportRow>(conn, q));
  return page;
}

Status for_each_expense_row(const db::Connection& conn, const ReportRange& range,
                            const db::RowTake<ExpenseReportRow>& take) {
  db::FilteredQuery q(
      "SELECT e.id, e.expense_date, ec.name, e.description, e.amount, e.payment_method, "
      "e.reference, IFNULL(e.is_void, 0) "
      "FROM expenses e JOIN expense_categories ec ON e.category_id = ec.id WHERE 1=1");
  add_range_filters(q, "e.expense_date", range);
  q.append(" ORDER BY e.expense_date DESC, e.id DESC");
  return db::for_each_filtered_row<ExpenseReportRow>(conn, q, take);
}

Result<ProfitLoss> get_report_profit_loss(const db::Connection& conn, const ReportRange& range) {
  ProfitLoss pl;
  if (is_all_time(range)) {
    // The totals kept per order status and per void mark
    // (db/maintained_figures.h).
    QS_ASSIGN_OR_RETURN(pl.gross_sales,
                        db::query_int(conn,
                                      "SELECT COALESCE(SUM(total_cents), 0) FROM "
                                      "order_status_figures WHERE status != 'CANCELLED'"));
    QS_ASSIGN_OR_RETURN(
        pl.total_expenses,
        db::query_int(
            conn, "SELECT COALESCE(SUM(amount_cents), 0) FROM expense_totals WHERE is_void = 0"));
  } else {
    db::FilteredQuery sales(
        "SELECT COALESCE(SUM(grand_total), 0) FROM orders WHERE status != 'CANCELLED'");
    add_range_filters(sales, "order_date", range);
    QS_ASSIGN_OR_RETURN(pl.gross_sales, db::query_filtered_int(conn, sales));
    // The unary plus keeps SQLite on the date index: the index on is_void
    // matches nearly every expense the shop ever recorded.
    db::FilteredQuery expenses("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE +is_void = 0");
    add_range_filters(expenses, "expense_date", range);
    QS_ASSIGN_OR_RETURN(pl.total_expenses, db::query_filtered_int(conn, expenses));
  }
  QS_ASSIGN_OR_RETURN(pl.net_profit, sub_money(pl.gross_sales, pl.total_expenses));
  return pl;
}

}  // namespace qs::reports
