// The logistics report: pickup and delivery tasks with their order, the
// order's customer and the assigned driver. Same reading rules as
// order_reports.h.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"
#include "reports/report_range.h"

namespace qs::reports {

struct LogisticsReportRow {
  int64_t id = 0;
  std::string task_type;  // "PICKUP" or "DELIVERY"
  std::string order_number;
  std::string customer_name;
  std::string scheduled_date;
  std::string status;
  std::optional<std::string> driver_name;  // none: no driver assigned
};
constexpr auto describe_record(std::type_identity<LogisticsReportRow>) {
  using R = LogisticsReportRow;
  return record<R>("LogisticsReportRow", field<&R::id>("id"), field<&R::task_type>("task_type"),
                   field<&R::order_number>("order_number"),
                   field<&R::customer_name>("customer_name"),
                   field<&R::scheduled_date>("scheduled_date"), field<&R::status>("status"),
                   field<&R::driver_name>("driver_name"));
}

// One page of the logistics report: its rows and how many tasks the range
// holds.
struct LogisticsReportPage {
  std::vector<LogisticsReportRow> rows;
  int64_t total = 0;
};
constexpr auto describe_record(std::type_identity<LogisticsReportPage>) {
  using R = LogisticsReportPage;
  return record<R>("LogisticsReportPage", field<&R::rows>("rows"), field<&R::total>("total"));
}

// Hands `take` the tasks of every type and status scheduled in the range,
// newest scheduled date first, then the higher id, as the date index gives
// them: nothing holds the report whole. Stops at the first failure, of
// `take` or of the reading, with its text.
Status for_each_logistics_task(const db::Connection& conn, const ReportRange& range,
                               const db::RowTake<LogisticsReportRow>& take);

// `limit` rows from `offset` on of the same list, with its count. Fails with
// check_page_window's texts (orders/list_page.h) for a bad window, else as
// the whole report does.
Result<LogisticsReportPage> get_report_logistics_page(const db::Connection& conn,
                                                      const ReportRange& range, int64_t limit,
                                                      int64_t offset);

}  // namespace qs::reports
