// Commands of the dashboard and the ten reports. Each reads in one read
// transaction, so a report's several queries see one state of the database.
#include "commands/command_table.h"
#include "commands/page_window.h"
#include "core/roles.h"
#include "reports/customer_reports.h"
#include "reports/dashboard.h"
#include "reports/logistics_report.h"
#include "reports/money_reports.h"
#include "reports/order_reports.h"
#include "reports/report_csv.h"
#include "reports/report_range.h"
#include "shell/shell_files.h"

namespace qs::commands {
namespace {

using reports::ReportRange;

// A client terminal's unreadable arguments (none, another form, a period that
// is not text) ask for today's figures instead of failing the dashboard.
struct DashboardArgs {
  std::optional<std::string> period;
};
constexpr auto describe_record(std::type_identity<DashboardArgs>) {
  using R = DashboardArgs;
  return record<R>("Args", field<&R::period>("period")).lenient_on_network();
}

struct OrdersReportArgs : ReportRange {
  std::optional<std::string> status;
};
// The orders report's keys, written once for the whole report and its pages.
template <class R>
constexpr auto orders_report_record() {
  return args_record<R>(field<&R::start_date>("start_date"), field<&R::end_date>("end_date"),
                        field<&R::status>("status"));
}

constexpr auto describe_record(std::type_identity<OrdersReportArgs>) {
  return orders_report_record<OrdersReportArgs>();
}

// A report's range and the window of one page.
struct RangePageArgs : ReportRange, PageWindow {};
constexpr auto describe_record(std::type_identity<RangePageArgs>) {
  using R = RangePageArgs;
  return args_record<R>(field<&R::start_date>("start_date"), field<&R::end_date>("end_date"));
}

struct OrdersPageArgs : OrdersReportArgs, PageWindow {};
constexpr auto describe_record(std::type_identity<OrdersPageArgs>) {
  return orders_report_record<OrdersPageArgs>();
}

// A report that lists rows and its filters.
struct ReportCsvArgs : reports::ReportCsvFilters {
  std::string report;
};
template <class R>
constexpr auto report_csv_record(auto... more) {
  return args_record<R>(field<&R::report>("report"), field<&R::start_date>("start_date"),
                        field<&R::end_date>("end_date"), field<&R::status>("status"),
                        field<&R::customer_id>("customer_id"), more...);
}
constexpr auto describe_record(std::type_identity<ReportCsvArgs>) {
  return report_csv_record<ReportCsvArgs>();
}

// The same and the file the page chose for its export.
struct ExportReportArgs : ReportCsvArgs {
  std::string path;
};
constexpr auto describe_record(std::type_identity<ExportReportArgs>) {
  using R = ExportReportArgs;
  return report_csv_record<R>(field<&R::path>("path"));
}

struct StatementArgs {
  int64_t customer_id = 0;
};
constexpr auto describe_record(std::type_identity<StatementArgs>) {
  using R = StatementArgs;
  return record<R>("Args", field<&R::customer_id>("customer_id"));
}

Result<reports::DashboardKpis> dashboard(Call& call, DashboardArgs a) {
  return reports::get_dashboard_kpis(call.conn(), a.period);
}

Status sales(Call& call, ReportRange a, const db::RowTake<reports::SalesReportRow>& take) {
  return reports::for_each_sale(call.conn(), a, take);
}

// One page of a report read over a range, by the report's own page reader.
template <auto GetPage>
auto range_page(Call& call, RangePageArgs a) {
  return GetPage(call.conn(), a, a.limit, a.offset);
}

Status collections(Call& call, ReportRange a,
                   const db::RowTake<reports::CollectionsReportRow>& take) {
  return reports::for_each_collection(call.conn(), a, take);
}

Status orders_report(Call& call, OrdersReportArgs a,
                     const db::RowTake<reports::OrdersReportRow>& take) {
  return reports::for_each_report_order(call.conn(), a, a.status, take);
}

Result<reports::OrdersReportPage> orders_page(Call& call, OrdersPageArgs a) {
  return reports::get_report_orders_page(call.conn(), a, a.status, a.limit, a.offset);
}

// The report under its filters written as the reports screen's CSV to the
// chosen file, as the shell's file writes write (shell/shell_files.h): the
// page holds none of it, however many orders, customers or expenses it
// lists. Served to the window's page alone, which shows the expense report's
// card to the administrator only.
Status export_report_csv(Call& call, ExportReportArgs a) {
  return shell::write_pieces_to_path(a.path, call.db_path(), [&](const CsvTake& take) {
    return reports::report_csv(call.conn(), a.report, a, take);
  });
}

// The same CSV as its text, for a client terminal to write to its own file.
// The expense report's is an administrator's, as its list is.
Status report_csv_text(Call& call, ReportCsvArgs a, const CsvTake& take) {
  const auto& user = call.acting_user();
  if (a.report == "expense" && user && !users::is_admin_role(user->role)) {
    return Error{kAdminOnlyText};
  }
  return reports::report_csv(call.conn(), a.report, a, take);
}

Status outstanding(Call& call, NoArgs, const db::RowTake<reports::OutstandingReportRow>& take) {
  return reports::for_each_owing_customer(call.conn(), take);
}

Status customer_activity(Call& call, NoArgs,
                         const db::RowTake<reports::CustomerActivityRow>& take) {
  return reports::for_each_customer_activity(call.conn(), take);
}

Status customer_statement(Call& call, StatementArgs a,
                          const db::RowTake<reports::StatementRow>& take) {
  return reports::for_each_statement_row(call.conn(), a.customer_id, take);
}

Result<std::vector<reports::ItemPopularityRow>> item_popularity(Call& call, ReportRange a) {
  return reports::get_report_item_popularity(call.conn(), a);
}

Status logistics(Call& call, ReportRange a, const db::RowTake<reports::LogisticsReportRow>& take) {
  return reports::for_each_logistics_task(call.conn(), a, take);
}

Status expense_report(Call& call, ReportRange a,
                      const db::RowTake<reports::ExpenseReportRow>& take) {
  return reports::for_each_expense_row(call.conn(), a, take);
}

Result<reports::ProfitLoss> profit_loss(Call& call, ReportRange a) {
  return reports::get_report_profit_loss(call.conn(), a);
}

// The expense and profit-and-loss reports are the administrator's, as on the
// reports screen. A report's pages (the screen's first rows and totals, then
// more as it scrolls) are open to whoever may read the whole report.
constexpr CommandRow kRows[] = {
    command<DashboardArgs, dashboard>("get_dashboard_kpis", "dbState", Tx::kRead, staff()),
    row_register<ReportRange, reports::SalesReportRow, sales>("get_report_sales", "dbState",
                                                              Tx::kRead, staff()),
    command<RangePageArgs, range_page<reports::get_report_sales_page>>(
        "get_report_sales_page", "dbState", Tx::kRead, staff()),
    row_register<ReportRange, reports::CollectionsReportRow, collections>(
        "get_report_collections", "dbState", Tx::kRead, staff()),
    command<RangePageArgs, range_page<reports::get_report_collections_page>>(
        "get_report_collections_page", "dbState", Tx::kRead, staff()),
    row_register<OrdersReportArgs, reports::OrdersReportRow, orders_report>(
        "get_report_orders", "dbState", Tx::kRead, staff()),
    command<OrdersPageArgs, orders_page>("get_report_orders_page", "dbState", Tx::kRead, staff()),
    long_file_work(page_command<ExportReportArgs, export_report_csv>("export_report_csv", "dbState",
                                                                     Tx::kRead, staff())),
    csv_answer<ReportCsvArgs, report_csv_text>("export_report_csv_text", "dbState", staff()),
    row_register<NoArgs, reports::OutstandingReportRow, outstanding>("get_report_outstanding",
                                                                     "dbState", Tx::kRead, staff()),
    row_register<NoArgs, reports::CustomerActivityRow, customer_activity>(
        "get_report_customer_activity", "dbState", Tx::kRead, staff()),
    row_register<StatementArgs, reports::StatementRow, customer_statement>(
        "get_report_customer_statement", "dbState", Tx::kRead, staff()),
    command<ReportRange, item_popularity>("get_report_item_popularity", "dbState", Tx::kRead,
                                          staff()),
    row_register<ReportRange, reports::LogisticsReportRow, logistics>(
        "get_report_logistics", "dbState", Tx::kRead, staff()),
    command<RangePageArgs, range_page<reports::get_report_logistics_page>>(
        "get_report_logistics_page", "dbState", Tx::kRead, staff()),
    row_register<ReportRange, reports::ExpenseReportRow, expense_report>(
        "get_report_expense", "dbState", Tx::kRead, admin()),
    command<ReportRange, profit_loss>("get_report_profit_loss", "dbState", Tx::kRead, admin()),
};

}  // namespace

std::span<const CommandRow> report_rows() { return kRows; }

}  // namespace qs::commands
