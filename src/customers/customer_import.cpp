/*
 * Turns the records of a customer CSV into inserts and updates, and counts or reports each outcome
 * in an ImportSummary. The header is resolved to column positions once; then every record passes
 * the checks on its cells before the database is touched. A usable record is matched by mobile and
 * applied under its own savepoint. Errors in one record become row messages, while those that
 * ImportUnit does not let pass end the whole import.
 */
#include "customers/customer_import.h"

#include <cassert>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/csv_reader.h"
#include "customers/customer_changes.h"
#include "db/import_unit.h"
#include "db/query_value.h"

namespace qs::customers {
namespace {

// Positions in the header row. Name and mobile are required and so always set; an empty optional
// means that the table lacks the column.
struct Columns {
  std::size_t name = 0;
  std::size_t mobile = 0;
  std::optional<std::size_t> alternate_mobile, email, address, area, type, balance;
};

// An absent column or an empty cell is none.
std::optional<std::string> text_or_none(const CsvRecord& record, std::optional<std::size_t> col) {
  if (!col) return std::nullopt;
  // A record may have fewer cells than the header; a missing cell then reads as empty.
  const std::string_view cell = record.field_or_empty(*col);
  if (cell.empty()) return std::nullopt;
  return std::string(cell);
}

// A failed lookup counts as "not found" (the insert that follows decides)
// unless the import cannot go on after it.
Result<std::optional<int64_t>> existing_customer(const db::Connection& conn,
                                                 const db::ImportUnit& unit, std::string_view where,
                                                 const std::string& mobile) {
  auto id =
      db::query_int(conn, "SELECT id FROM customers WHERE mobile = ? AND is_system = 0", mobile);
  // A match leads to an update, no match to an insert. Any error other than "no rows" is first put
  // to may_go_on, which decides whether the import stops.
  if (id.ok()) return std::optional<int64_t>(*id);
  if (id.error().text != db::kNoRowsText) QS_TRY(unit.may_go_on(where, id.error()));
  return std::optional<int64_t>();
}

// The record's fields, or the row's message when a cell is present but
// unusable: nothing of such a record is written.
Result<SaveCustomerInput> read_fields(const CsvRecord& record, const Columns& cols) {
  SaveCustomerInput fields;
  fields.name = record.field_or_empty(cols.name);
  fields.mobile = record.field_or_empty(cols.mobile);
  if (name_too_long(fields.name)) {
    return Error{"the name is longer than " + std::to_string(kMaxImportedNameChars) +
                 " characters"};
  }
  fields.alternate_mobile = text_or_none(record, cols.alternate_mobile);
  fields.email = text_or_none(record, cols.email);
  fields.address = text_or_none(record, cols.address);
  fields.area = text_or_none(record, cols.area);
  // Always set, because apply_record dereferences it without a check on the update path.
  fields.customer_type = text_or_none(record, cols.type).value_or("Regular");
  // An absent column and an empty cell both mean no opening balance; only text that does not parse
  // rejects the record. "1250.00" gives 125000 cents.
  const std::string_view balance = cols.balance ? record.field_or_empty(*cols.balance) : "";
  if (!balance.empty()) {
    const std::optional<int64_t> cents = parse_amount_cents(balance);
    if (!cents) {
      return Error{"the opening balance " + quoted_cell(balance) +
                   " is not an amount; write it like 1250.00"};
    }
    fields.opening_balance_cents = cents;
  }
  return fields;
}

// A column that is absent leaves the stored alternate mobile as it is; an
// empty cell clears it, like the other optional fields.
Status apply_record(db::Connection& conn, std::optional<int64_t> id,
                    const SaveCustomerInput& fields, bool has_alternate_mobile, int64_t operator_id,
                    const std::string& today, const std::string& now) {
  // An update leaves the mobile, the notes and the opening balance alone, so importing a file
  // again does not add a second opening balance to a customer it matches.
  if (id) {
    QS_TRY(db::execute(conn,
                       "UPDATE customers SET name=?, email=?, address=?, area=?, customer_type=?, "
                       "alternate_mobile = CASE WHEN ? THEN ? ELSE alternate_mobile END, "
                       "updated_at=? WHERE id=?",
                       fields.name, fields.email, fields.address, fields.area,
                       *fields.customer_type, has_alternate_mobile, fields.alternate_mobile, now,
                       *id));
    return Status::Ok();
  }
  QS_ASSIGN_OR_RETURN(const NewCustomer created, insert_customer(conn, fields, now));
  const int64_t cents = fields.opening_balance_cents.value_or(0);
  if (cents != 0) {
    QS_TRY(insert_opening_balance(conn, created.id, cents, "CSV Import", operator_id, today, now));
  }
  return Status::Ok();
}

}  // namespace

Result<ImportSummary> import_customers_csv(db::Connection& conn, std::string_view csv,
                                           int64_t operator_id) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_ASSIGN_OR_RETURN(const CsvTable table, read_csv_table(csv));
  const auto name = find_column(table.header, {"name", "customer name"});
  const auto mobile = find_column(table.header, {"mobile", "phone"});
  if (!name || !mobile) return Error{kCustomerColumnsText};
  // Filled by position, so the order here must follow the fields of Columns. The optional ones
  // share a type, and the compiler would not notice two of them swapped.
  const Columns cols{
      *name,
      *mobile,
      find_column(table.header, {"alternate mobile", "alternate_mobile", "alt mobile"}),
      find_column(table.header, {"email"}),
      find_column(table.header, {"address"}),
      find_column(table.header, {"area"}),
      find_column(table.header, {"type", "customer type"}),
      find_column(table.header, {"opening balance", "opening_balance", "balance"})};
  // Read once for the whole import, so all its rows carry the same timestamp and date, however
  // long it runs.
  const SystemTime at = now_utc();
  const std::string today = local_date(at);
  const std::string now = format_rfc3339_utc(at);

  // Cells that hold one line; an address may run over several.
  const std::optional<std::size_t> single_line[] = {cols.name,   cols.mobile, cols.alternate_mobile,
                                                    cols.email,  cols.area,   cols.type,
                                                    cols.balance};
  const db::ImportUnit unit(conn);
  ImportSummary summary;
  for (const CsvRecord& record : table.records) {
    // The header is row 1.
    ImportRow row(summary, 1, "Error \u2014 ");
    if (row.fails_unreadable(record, table.header, single_line)) continue;
    // Checked before the lookup, so an empty mobile is never used to match a customer.
    if (record.field_or_empty(cols.name).empty() || record.field_or_empty(cols.mobile).empty()) {
      row.skip("Skipped \u2014 name or mobile empty");
      continue;
    }
    const Result<SaveCustomerInput> fields = read_fields(record, cols);
    if (!fields.ok()) {
      row.fail(fields.error().text);
      continue;
    }
    // No record may run outside the import's transaction: a savepoint
    // opened there would begin and commit a transaction of its own.
    QS_TRY(unit.still_open(row.where()));
    // Looked up record by record, not once up front, so that earlier records of the same file
    // count: if rows 2 and 5 hold the same new mobile, row 2 inserts the customer and row 5
    // updates it.
    QS_ASSIGN_OR_RETURN(const std::optional<int64_t> existing,
                        existing_customer(conn, unit, row.where(), fields->mobile));
    // The lambda keeps an early return of QS_TRY within this record: the error lands in `done`
    // instead of leaving the import. On such a return the savepoint is never released, so the
    // record's writes are undone, for example a customer whose opening balance was refused.
    Status done = [&]() -> Status {
      QS_ASSIGN_OR_RETURN(db::Savepoint part, db::Savepoint::begin(conn));
      QS_TRY(apply_record(conn, existing, *fields, cols.alternate_mobile.has_value(), operator_id,
                          today, now));
      return part.release();
    }();
    // Counted only once the release has succeeded too.
    if (done.ok()) {
      ++summary.success_count;
    } else {
      // Asked before the row is reported: an error such as a full disk returns from the import
      // here, without a summary.
      QS_TRY(unit.may_go_on(row.where(), done.error()));
      row.fail(done.error().text);
    }
  }
  // A failure at this point fails the import as a whole, even when every record was applied, so a
  // summary is returned only after the flush has succeeded.
  QS_TRY(db::flush_import(conn));
  return summary;
}

}  // namespace qs::customers
