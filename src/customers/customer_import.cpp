#include "customers/customer_import.h"

#include <optional>
#include <string>

#include "core/clock.h"
#include "core/csv_reader.h"
#include "customers/customer_changes.h"
#include "db/query_value.h"

namespace qs::customers {
namespace {

struct Columns {
  std::size_t name = 0;
  std::size_t mobile = 0;
  std::optional<std::size_t> email, address, area, type, balance;
};

// An absent column or an empty cell is none.
std::optional<std::string> text_or_none(const CsvRecord& record, std::optional<std::size_t> col) {
  if (!col) return std::nullopt;
  const std::string_view cell = record.field_or_empty(*col);
  if (cell.empty()) return std::nullopt;
  return std::string(cell);
}

std::optional<int64_t> existing_customer(const db::Connection& conn, const std::string& mobile) {
  auto id =
      db::query_int(conn, "SELECT id FROM customers WHERE mobile = ? AND is_system = 0", mobile);
  return id.ok() ? std::optional<int64_t>(*id) : std::nullopt;
}

Status apply_record(db::Connection& conn, const SaveCustomerInput& fields, int64_t cents,
                    int64_t operator_id, const std::string& today, const std::string& now) {
  if (const auto id = existing_customer(conn, fields.mobile)) {
    QS_TRY(db::execute(conn,
                       "UPDATE customers SET name=?, email=?, address=?, area=?, customer_type=?, "
                       "updated_at=? WHERE id=?",
                       fields.name, fields.email, fields.address, fields.area,
                       *fields.customer_type, now, *id));
    return Status::Ok();
  }
  QS_ASSIGN_OR_RETURN(const NewCustomer created, insert_customer(conn, fields, now));
  if (cents != 0) {
    QS_TRY(insert_opening_balance(conn, created.id, cents, "CSV Import", operator_id, today, now));
  }
  return Status::Ok();
}

}  // namespace

Result<ImportSummary> import_customers_csv(db::Connection& conn, std::string_view csv,
                                           int64_t operator_id) {
  QS_ASSIGN_OR_RETURN(const CsvTable table, read_csv_table(csv));
  const auto name = find_column(table.header, {"name", "customer name"});
  const auto mobile = find_column(table.header, {"mobile", "phone"});
  if (!name || !mobile) return Error{kCustomerColumnsText};
  const Columns cols{*name,
                     *mobile,
                     find_column(table.header, {"email"}),
                     find_column(table.header, {"address"}),
                     find_column(table.header, {"area"}),
                     find_column(table.header, {"type", "customer type"}),
                     find_column(table.header, {"opening balance", "opening_balance", "balance"})};
  const SystemTime at = now_utc();
  const std::string today = local_date(at);
  const std::string now = format_rfc3339_utc(at);

  ImportSummary summary;
  int64_t n = 1;
  for (const CsvRecord& record : table.records) {
    if (record.error) continue;
    ++n;
    ++summary.total_rows;
    SaveCustomerInput fields;
    fields.name = record.field_or_empty(cols.name);
    fields.mobile = record.field_or_empty(cols.mobile);
    if (fields.name.empty() || fields.mobile.empty()) {
      summary.error_details.push_back("Row " + std::to_string(n) +
                                      ": Skipped \u2014 name or mobile empty");
      ++summary.skip_count;
      continue;
    }
    fields.email = text_or_none(record, cols.email);
    fields.address = text_or_none(record, cols.address);
    fields.area = text_or_none(record, cols.area);
    fields.customer_type = text_or_none(record, cols.type).value_or("Regular");
    const int64_t cents =
        cols.balance ? parse_amount_cents(record.field_or_empty(*cols.balance)).value_or(0) : 0;

    Status done = [&]() -> Status {
      QS_ASSIGN_OR_RETURN(db::Savepoint part, db::Savepoint::begin(conn));
      QS_TRY(apply_record(conn, fields, cents, operator_id, today, now));
      return part.release();
    }();
    if (done.ok()) {
      ++summary.success_count;
    } else {
      summary.error_details.push_back("Row " + std::to_string(n) + ": Error \u2014 " +
                                      done.error().text);
      ++summary.error_count;
    }
  }
  return summary;
}

}  // namespace qs::customers
