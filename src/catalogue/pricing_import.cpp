/*
 * Imports a price matrix: the header is checked first, then its remaining columns are matched to
 * services or create them, and each record updates or inserts one item with its prices. A record's
 * cells are all judged before anything is written for it, so a bad one is reported in the summary
 * and the import goes on to the next. Database failures that are not tolerated by find_id end the
 * whole import instead. The caller owns the transaction, which also holds the log row.
 */
#include "catalogue/pricing_import.h"

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_changes.h"
#include "core/clock.h"
#include "core/csv_reader.h"
#include "core/stored_values.h"
#include "db/import_unit.h"
#include "db/query_value.h"

namespace qs::catalogue {
namespace {

// Ties a column's position, the same in the header and in each record, to a service. Two headers
// that differ only in case can lead to one service; their prices are then written from left to
// right.
struct ServiceColumn {
  std::size_t index = 0;
  int64_t service_id = 0;
  std::string name;  // as the header writes it
};

struct Price {
  int64_t service_id = 0;
  int64_t cents = 0;
};

// The row's message for a code, name or category too long to import.
Status check_lengths(std::string_view code, std::string_view name, const std::string* category) {
  const std::pair<std::string_view, const char*> texts[] = {
      {code, "Item code"},
      {name, "Item name"},
      {category ? std::string_view(*category) : std::string_view(), "Category"}};
  for (const auto& [text, what] : texts) {
    if (name_too_long(text)) {
      return Error{std::string(what) + " is longer than " + std::to_string(kMaxImportedNameChars) +
                   " characters."};
    }
  }
  return Status::Ok();
}

// What one record asks for, gathered before any write so that a bad cell in the last column still
// leaves the item untouched.
struct RecordPrices {
  std::vector<Price> prices;
  std::vector<std::string> notes;  // cells below zero, which set nothing
};

// The prices a record sets, or the row's message for a cell that is present
// but not an amount: such a record writes nothing. An amount below zero
// sets nothing and gets a note, the record's other prices still stand.
Result<RecordPrices> read_prices(const CsvRecord& record,
                                 const std::vector<ServiceColumn>& services) {
  RecordPrices out;
  for (const ServiceColumn& column : services) {
    const std::string_view cell = record.field_or_empty(column.index);
    // An empty cell leaves a stored price as it is. This differs from save_item_with_pricing,
    // which deletes the prices it is not given.
    if (cell.empty()) continue;
    const std::optional<int64_t> cents = parse_amount_cents(cell);
    if (!cents) {
      return Error{"Price " + quoted_cell(cell) + " for " + quoted_cell(column.name) +
                   " is not an amount; write it like 12.50."};
    }
    // Zero is a price and is stored: "12.50" gives 1250 cents, "0" gives 0, and "-1" only a note.
    // An amount beyond the stored bound fails the whole record.
    if (*cents >= 0) {
      QS_TRY(check_stored_amount("item_service_prices", "price", *cents));
      out.prices.push_back({column.service_id, *cents});
    } else {
      out.notes.push_back("Price " + quoted_cell(cell) + " for " + quoted_cell(column.name) +
                          " is below zero and was not stored.");
    }
  }
  return out;
}

// A failed lookup counts as "not found" (the insert that follows decides)
// unless the import cannot go on after it.
Result<std::optional<int64_t>> find_id(const db::Connection& conn, const db::ImportUnit& unit,
                                       std::string_view where, std::string_view sql,
                                       const std::string& key) {
  auto id = db::query_int(conn, sql, key);
  if (id.ok()) return std::optional<int64_t>(*id);
  // Finding no row is an ordinary answer and passes straight through. Any other error is put to
  // the import unit, whose refusal is returned and ends the import.
  if (id.error().text != db::kNoRowsText) QS_TRY(unit.may_go_on(where, id.error()));
  return std::optional<int64_t>();
}

Result<int64_t> service_id_for(db::Connection& conn, const db::ImportUnit& unit,
                               const std::string& name, const std::string& now) {
  QS_ASSIGN_OR_RETURN(const std::optional<int64_t> id,
                      find_id(conn, unit, "the header",
                              "SELECT id FROM services WHERE LOWER(name) = LOWER(?)", name));
  if (id) return *id;
  return insert_service(conn, name, std::nullopt, now);
}

Result<std::optional<int64_t>> category_for(db::Connection& conn, const db::ImportUnit& unit,
                                            std::string_view where, const std::string& name,
                                            const std::string& now) {
  // An empty name means no category, so an empty cell takes an existing item out of its category.
  if (name.empty()) return std::optional<int64_t>();
  QS_ASSIGN_OR_RETURN(const std::optional<int64_t> id,
                      find_id(conn, unit, where,
                              "SELECT id FROM item_categories WHERE LOWER(name) = LOWER(?)", name));
  // A category created for an earlier record is found here by later ones, so each new name is
  // inserted once.
  if (id) return id;
  QS_ASSIGN_OR_RETURN(const int64_t created, insert_category(conn, name, std::nullopt, now));
  return std::optional<int64_t>(created);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

// Everything after the header's checks: the services, the records and the
// log row. Any database failure ends it with the engine's text.
Result<ImportSummary> import_records(db::Connection& conn, const CsvTable& table,
                                     std::size_t code_col, std::size_t name_col,
                                     std::optional<std::size_t> category_col, int64_t operator_id,
                                     const std::string& now) {
  const db::ImportUnit unit(conn);
  std::vector<ServiceColumn> services;
  for (std::size_t i = 0; i < table.header.size(); ++i) {
    // Every other column is taken as a service. With the header Category, Item Code, Item Name,
    // Wash, columns 0 to 2 are passed over and column 3 is Wash, which is created if unknown, even
    // when no record prices it.
    if (i == code_col || i == name_col || i == category_col) continue;
    QS_ASSIGN_OR_RETURN(const int64_t id, service_id_for(conn, unit, table.header[i], now));
    services.push_back({i, id, table.header[i]});
  }
  // Every column within the header holds one line.
  std::vector<std::optional<std::size_t>> single_line;
  for (std::size_t i = 0; i < table.header.size(); ++i) single_line.emplace_back(i);

  // Prepared once for all records. When a new row conflicts with a stored one, the old row is
  // removed, so the price also gets a new created_at.
  QS_ASSIGN_OR_RETURN(auto write_price,
                      db::Statement::prepare(conn,
                                             "INSERT OR REPLACE INTO item_service_prices "
                                             "(item_id, service_id, price, created_at, "
                                             "updated_at) VALUES (?, ?, ?, ?, ?)"));
  ImportSummary summary;
  for (const CsvRecord& record : table.records) {
    ImportRow row(summary, 0, "");
    if (row.fails_unreadable(record, table.header, single_line)) continue;
    const std::string code(record.field_or_empty(code_col));
    const std::string name(record.field_or_empty(name_col));
    if (code.empty() || name.empty()) {
      row.skip("Skipped due to empty code or name.");
      continue;
    }
    const std::string* category_cell = category_col ? record.field(*category_col) : nullptr;
    const Status lengths = check_lengths(code, name, category_cell);
    // Prices are read only when the lengths passed; otherwise the length error takes their place,
    // and one branch below reports either.
    Result<RecordPrices> prices =
        lengths.ok() ? read_prices(record, services) : Result<RecordPrices>(lengths.error());
    if (!prices.ok()) {
      row.fail(prices.error().text);
      continue;
    }
    // Stays null when the file has no category column. With the column, a record that lacks the
    // cell goes to "Others", while an empty cell gives null.
    std::optional<int64_t> category;
    if (category_col) {
      QS_ASSIGN_OR_RETURN(category, category_for(conn, unit, row.where(),
                                                 category_cell ? *category_cell : "Others", now));
    }

    // Codes match without regard to case, so "sh-01" updates the item "SH-01", which keeps its
    // code as stored. A code repeated in the file updates the item its first record inserted.
    QS_ASSIGN_OR_RETURN(const std::optional<int64_t> found,
                        find_id(conn, unit, row.where(),
                                "SELECT id FROM items WHERE LOWER(item_code) = LOWER(?)", code));
    int64_t item_id = 0;
    if (found) {
      item_id = *found;
      QS_TRY(db::execute(conn,
                         "UPDATE items SET name = ?, category_id = ?, updated_at = ? WHERE "
                         "id = ?",
                         name, category, now, item_id));
    } else {
      QS_TRY(db::execute(conn,
                         "INSERT INTO items (item_code, name, category_id, created_at, "
                         "updated_at) VALUES (?, ?, ?, ?, ?)",
                         code, name, category, now, now));
      item_id = conn.last_insert_rowid();
    }

    for (const Price& price : prices->prices) {
      write_price.reset();
      QS_TRY(write_price.bind_all(item_id, price.service_id, price.cents, now, now));
      QS_TRY(write_price.execute());
    }
    for (const std::string& note : prices->notes) row.note(note);
    // Reached only after the item and all its prices are written, so records left by `continue`
    // are not counted as successes.
    ++summary.success_count;
  }

  // The log row is written in the same transaction as the items, so a rollback removes it with
  // them.
  QS_TRY(db::execute(conn,
                     "INSERT INTO import_logs (import_type, filename, total_rows, success_count, "
                     "skip_count, error_count, error_details, imported_by, imported_at) VALUES "
                     "('PRICING', 'csv_upload.csv', ?, ?, ?, ?, ?, ?, ?)",
                     summary.total_rows, summary.success_count, summary.skip_count,
                     summary.error_count, joined(summary.error_details), operator_id, now));
  QS_TRY(db::flush_import(conn));
  return summary;
}

}  // namespace

Result<ImportSummary> import_pricing_csv(db::Connection& conn, std::string_view csv,
                                         int64_t operator_id) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  const std::string now = format_rfc3339_utc(now_utc());
  QS_ASSIGN_OR_RETURN(const CsvTable table, read_csv_table(csv));
  const auto category_col = find_first_column(table.header, {"category"});
  const auto code_col = find_first_column(table.header, {"item code", "item_code", "code"});
  const auto name_col = find_first_column(table.header, {"item name", "item_name", "name"});
  if (!code_col || !name_col) return Error{kPricingColumnsText};

  // Checked before import_records runs, because that creates services named after the headers; one
  // overlong header refuses the file before any write.
  for (const std::string& header : table.header) {
    if (name_too_long(header)) {
      return Error{"The column " + quoted_cell(header) + " is longer than " +
                   std::to_string(kMaxImportedNameChars) +
                   " characters and cannot name a service. Nothing was imported."};
    }
  }
  Result<ImportSummary> summary =
      import_records(conn, table, *code_col, *name_col, category_col, operator_id, now);
  // Services and items written before the failure are still in the caller's transaction, so the
  // caller has to roll back.
  if (!summary.ok()) return db::import_failure(std::move(summary).error());
  return summary;
}

}  // namespace qs::catalogue
