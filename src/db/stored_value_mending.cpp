#include "db/stored_value_mending.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string_view>
#include <vector>

#include "core/password.h"
#include "core/roles.h"
#include "core/stored_values.h"
#include "core/value_readings.h"
#include "db/audit_log.h"
#include "db/column_domains.h"
#include "db/column_rules.h"
#include "db/derived_tables.h"
#include "db/query_value.h"
#include "db/sequences.h"
#include "db/settings.h"

namespace qs::db {
namespace {

using Json = nlohmann::ordered_json;

std::string_view text_of(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return {text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col))};
}

// Steps through the rows of `sql` (no parameters), handing on_row each row
// as SQLite's handle: the values are read as they are stored, whatever their
// type. The statement is done before the caller writes what it gathered.
template <typename OnRow>
Status for_each_row_handle(const Connection& conn, std::string_view sql, OnRow&& on_row) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  return for_each_step(stmt, [&] { return on_row(stmt.handle()); });
}

// stored_form_fault(kind, value): 1 when `value` is text that is not in the
// stored form of `kind` ('D' a date, 'T' a timestamp), else 0. Values of
// another type are the check's to name (column_rules.h).
void stored_form_fault(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return sqlite3_result_int(context, 0);
  const auto* kind = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const std::string_view text{reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                              static_cast<size_t>(sqlite3_value_bytes(argv[1]))};
  const bool stored =
      kind != nullptr && kind[0] == 'D' ? is_stored_date(text) : is_stored_timestamp(text);
  sqlite3_result_int(context, stored ? 0 : 1);
}

// Writes the audit row of a value kept as it stands, unless an earlier
// start or restore wrote the same one: the log says it once.
Status log_kept_value(Connection& conn, std::string_view action, const std::string& table,
                      int64_t row, const Json& details, const std::string& now) {
  const std::string text = details_text(details);
  QS_ASSIGN_OR_RETURN(const int64_t logged,
                      query_int(conn,
                                "SELECT count(*) FROM main.audit_logs WHERE entity_type = ? AND "
                                "entity_id = ? AND action = ? AND details = ?",
                                table, row, action, text));
  if (logged > 0) return Status::Ok();
  return write_audit_text_row(conn, action, table, row, std::nullopt, text, now);
}

// A column whose values may need mending.
struct MendedColumn {
  std::string name;
  ColumnDomain domain = ColumnDomain::kNone;  // kDate, kTimestamp or kAmount, else kNone
  std::string null_value;                     // SQL; empty when a NULL stays
};

Result<std::vector<MendedColumn>> mended_columns(const Connection& conn, const std::string& table) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn,
                                                    "SELECT name, \"notnull\", dflt_value FROM "
                                                    "pragma_table_info(?, 'main')"));
  QS_TRY(stmt.bind(1, table));
  std::vector<MendedColumn> columns;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) break;
    MendedColumn column;
    QS_ASSIGN_OR_RETURN(column.name, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(const int64_t not_null, stmt.get_int(1));
    QS_ASSIGN_OR_RETURN(const std::optional<std::string> declared, stmt.get_optional_text(2));
    const ColumnDomain domain = column_domain(table, column.name);
    if (domain == ColumnDomain::kDate || domain == ColumnDomain::kTimestamp ||
        domain == ColumnDomain::kAmount) {
      column.domain = domain;
    }
    if (not_null == 0) column.null_value = null_stands_for(table, column.name, declared);
    if (column.domain != ColumnDomain::kNone || !column.null_value.empty()) {
      columns.push_back(std::move(column));
    }
  }
  return columns;
}

// One value to store, or one value kept as it stands to report.
struct Mending {
  int64_t row = 0;
  size_t column = 0;
  Json found;
  std::optional<std::string> reading;  // the stored form; none: the column's null_value
  std::string kept_action;             // VALUE_NOT_READABLE or VALUE_BEYOND_BOUND, when kept
  std::string reason;                  // why it is kept
};

std::optional<std::string> reading_of(ColumnDomain domain, std::string_view text) {
  return domain == ColumnDomain::kDate ? stored_date_reading(text) : stored_timestamp_reading(text);
}

std::string not_stored(ColumnDomain domain, std::string_view text) {
  return domain == ColumnDomain::kDate ? not_a_stored_date(text) : not_a_stored_timestamp(text);
}

// The SQL condition under which `column`'s value needs mending or a report.
std::string fault_of(const MendedColumn& column) {
  const std::string c = quoted_name(column.name);
  std::vector<std::string> faults;
  if (!column.null_value.empty()) faults.push_back(c + " IS NULL");
  if (column.domain == ColumnDomain::kAmount) {
    const std::string bound = std::to_string(kMaxStoredAmount);
    faults.push_back("(typeof(" + c + ") = 'integer' AND (" + c + " > " + bound + " OR " + c +
                     " < -" + bound + "))");
  } else if (column.domain != ColumnDomain::kNone) {
    faults.push_back(std::string("stored_form_fault('") +
                     (column.domain == ColumnDomain::kDate ? "D" : "T") + "', " + c + ")");
  }
  std::string out;
  for (const std::string& fault : faults) out += (out.empty() ? "" : " OR ") + fault;
  return out;
}

// The mending of one value of a row that fault_of chose, if it needs one.
std::optional<Mending> mending_of(sqlite3_stmt* handle, int col, int64_t rowid, size_t i,
                                  const MendedColumn& column) {
  const int type = sqlite3_column_type(handle, col);
  if (type == SQLITE_NULL && !column.null_value.empty()) {
    return Mending{rowid, i, nullptr, std::nullopt, {}, {}};
  }
  if (column.domain == ColumnDomain::kAmount) {
    if (type != SQLITE_INTEGER) return std::nullopt;
    const int64_t value = sqlite3_column_int64(handle, col);
    if (is_stored_amount(value)) return std::nullopt;
    return Mending{rowid, i, value, std::nullopt, "VALUE_BEYOND_BOUND", amount_beyond_bound(value)};
  }
  if (type != SQLITE_TEXT || column.domain == ColumnDomain::kNone) return std::nullopt;
  const std::string_view text = text_of(handle, col);
  const bool stored =
      column.domain == ColumnDomain::kDate ? is_stored_date(text) : is_stored_timestamp(text);
  if (stored) return std::nullopt;
  Mending mending{rowid, i, std::string(text), reading_of(column.domain, text), {}, {}};
  if (!mending.reading) {
    mending.kept_action = "VALUE_NOT_READABLE";
    mending.reason = not_stored(column.domain, text);
  }
  return mending;
}

// The mendings of `table`'s rows, in one pass over the table alone.
Result<std::vector<Mending>> mendings_of(const Connection& conn, const std::string& table,
                                         const std::vector<MendedColumn>& columns) {
  std::string list;
  std::string faults;
  for (const MendedColumn& column : columns) {
    list += ", " + quoted_name(column.name);
    faults += (faults.empty() ? "" : " OR ") + fault_of(column);
  }
  std::vector<Mending> mendings;
  QS_TRY(for_each_row_handle(
      conn,
      "SELECT rowid" + list + " FROM main." + quoted_name(table) + " NOT INDEXED WHERE " + faults,
      [&](sqlite3_stmt* handle) {
        const int64_t rowid = sqlite3_column_int64(handle, 0);
        for (size_t i = 0; i < columns.size(); ++i) {
          std::optional<Mending> m =
              mending_of(handle, static_cast<int>(i) + 1, rowid, i, columns[i]);
          if (m) mendings.push_back(std::move(*m));
        }
        return Status::Ok();
      }));
  return mendings;
}

Status mend_table(Connection& conn, const std::string& table, const std::string& now) {
  QS_ASSIGN_OR_RETURN(const std::vector<MendedColumn> columns, mended_columns(conn, table));
  if (columns.empty()) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const std::vector<Mending> mendings, mendings_of(conn, table, columns));
  for (const Mending& m : mendings) {
    const MendedColumn& column = columns[m.column];
    if (!m.kept_action.empty()) {
      QS_TRY(log_kept_value(conn, m.kept_action, table, m.row,
                            {{"column", column.name}, {"value", m.found}, {"reason", m.reason}},
                            now));
      continue;
    }
    const std::string set =
        "UPDATE main." + quoted_name(table) + " SET " + quoted_name(column.name) + " = ";
    if (!m.reading) {
      // Every reader already shows the NULL as this value: nothing the
      // owner sees changes, so nothing is logged.
      QS_TRY(execute(conn, set + column.null_value + " WHERE rowid = ?", m.row));
      continue;
    }
    QS_TRY(execute(conn, set + "? WHERE rowid = ?", *m.reading, m.row));
    QS_TRY(write_audit_row(conn, "VALUE_CORRECTED", table, m.row, std::nullopt,
                           {{"column", column.name}, {"from", m.found}, {"to", *m.reading}}, now));
  }
  return Status::Ok();
}

// Whether `counter` gives no next number or id within the bound of ids: it
// stands at the bound or past it.
bool used_up(int64_t counter) { return counter >= kMaxStoredId || !is_stored_id(counter); }

// Why a used-up counter was set back.
std::string no_next_number() {
  return "no next number lies within the bound of ids and counters, -" +
         std::to_string(kMaxStoredId) + " to " + std::to_string(kMaxStoredId);
}

// A used-up number counter, while the numbers in use under its prefix leave
// room below the bound of ids, is set back to the highest of them: the next
// number is then one no row holds, and lies within the bound.
Status set_back_number_counters(Connection& conn, const std::string& now) {
  for (const NumberedColumn& numbered : kNumberedColumns) {
    QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn,
                                                      "SELECT rowid, current_value FROM "
                                                      "main.number_sequences WHERE sequence_key "
                                                      "= ? AND typeof(current_value) = 'integer'"));
    QS_TRY(stmt.bind_all(numbered.sequence_key));
    QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
    if (!found) continue;
    QS_ASSIGN_OR_RETURN(const int64_t row, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(const int64_t counter, stmt.get_int(1));
    stmt.reset();
    if (!used_up(counter)) continue;
    QS_ASSIGN_OR_RETURN(const int64_t in_use, highest_number_in_use(conn, numbered));
    if (used_up(in_use)) continue;  // no room: the numbers in use are the shop's
    QS_TRY(execute(conn, "UPDATE main.number_sequences SET current_value = ? WHERE rowid = ?",
                   in_use, row));
    QS_TRY(write_audit_row(conn, "COUNTER_SET_BACK", "number_sequences", row, std::nullopt,
                           {{"column", "current_value"},
                            {"sequence", numbered.sequence_key},
                            {"from", counter},
                            {"to", in_use},
                            {"reason", no_next_number()}},
                           now));
  }
  return Status::Ok();
}

// A table's used-up id counter (sqlite_sequence), while its rows' ids leave
// room below the bound of ids, is set back to the highest id: SQLite gives
// the next id above both.
Status set_back_id_counters(Connection& conn, const std::vector<std::string>& tables,
                            const std::string& now) {
  for (const std::string& table : tables) {
    QS_ASSIGN_OR_RETURN(const int64_t counter,
                        query_int(conn,
                                  "SELECT coalesce((SELECT seq FROM main.sqlite_sequence WHERE "
                                  "name = ? AND typeof(seq) = 'integer'), 0)",
                                  table));
    if (!used_up(counter)) continue;
    QS_ASSIGN_OR_RETURN(
        const int64_t top,
        query_int(conn, "SELECT coalesce(max(rowid), 0) FROM main." + quoted_name(table)));
    if (used_up(top)) continue;  // no room: the ids in use are the shop's
    QS_TRY(execute(conn, "UPDATE main.sqlite_sequence SET seq = ? WHERE name = ?", top, table));
    QS_TRY(write_audit_row(
        conn, "COUNTER_SET_BACK", table, 0, std::nullopt,
        {{"column", "id"}, {"from", counter}, {"to", top}, {"reason", no_next_number()}}, now));
  }
  return Status::Ok();
}

// Why an account whose role is one of the four cannot sign in as it
// stands (its password hash cannot be checked), or nothing.
std::optional<std::string> unusable_account(const std::optional<std::string_view>& hash) {
  const Status checkable = hash ? check_password_hash(*hash) : Status(Error{"no hash"});
  if (checkable.ok()) return std::nullopt;
  return "its password hash cannot be checked (" + checkable.error().text +
         "): set a new password, then make it active again";
}

Status mend_accounts(Connection& conn, const std::string& now) {
  struct Account {
    int64_t id;
    std::string role;
    std::optional<std::string_view> stored_role;  // role_named's name, when another spelling
    bool unnamed = false;                         // its role names none of the four
    std::optional<std::string> unusable;
  };
  std::vector<Account> accounts;
  QS_TRY(for_each_row_handle(
      conn, "SELECT id, role, password_hash, is_active IS NOT 0 FROM main.users ORDER BY id",
      [&](sqlite3_stmt* handle) {
        const std::string_view role = text_of(handle, 1);
        const auto named = users::role_named(role);
        std::optional<std::string_view> hash;
        if (sqlite3_column_type(handle, 2) == SQLITE_TEXT) hash = text_of(handle, 2);
        Account account{sqlite3_column_int64(handle, 0), std::string(role), std::nullopt,
                        !named.has_value(), std::nullopt};
        if (named && *named != role) account.stored_role = *named;
        if (sqlite3_column_int64(handle, 3) != 0) account.unusable = unusable_account(hash);
        if (account.stored_role || account.unnamed || account.unusable) {
          accounts.push_back(std::move(account));
        }
        return Status::Ok();
      }));
  for (const Account& a : accounts) {
    if (a.stored_role) {
      QS_TRY(execute(conn, "UPDATE main.users SET role = ? WHERE id = ?", *a.stored_role, a.id));
      QS_TRY(write_audit_row(conn, "VALUE_CORRECTED", "users", a.id, std::nullopt,
                             {{"column", "role"}, {"from", a.role}, {"to", *a.stored_role}}, now));
    }
    // Such an account keeps signing in, with none of the rights a role
    // gives, until the owner chooses its role on the staff screen (which
    // shows the role as stored).
    if (a.unnamed) {
      QS_TRY(log_kept_value(
          conn, "VALUE_NOT_READABLE", "users", a.id,
          {{"column", "role"}, {"value", a.role}, {"reason", users::unknown_role_reason(a.role)}},
          now));
    }
    if (a.unusable) {
      QS_TRY(execute(conn, "UPDATE main.users SET is_active = 0 WHERE id = ?", a.id));
      QS_TRY(write_audit_row(conn, "ACCOUNT_DEACTIVATED", "users", a.id, std::nullopt,
                             {{"role", a.role}, {"reason", *a.unusable}}, now));
    }
  }
  return Status::Ok();
}

// A setting out of its range (setting_out_of_range) is kept, and read as its
// default (orders/pricing_settings.h) until the owner saves one in range.
Status mend_settings(Connection& conn, const std::string& now) {
  struct Kept {
    int64_t row;
    std::string value;
    std::string reason;
  };
  std::vector<Kept> kept;
  QS_TRY(for_each_row_handle(
      conn,
      "SELECT rowid, key, value FROM main.settings WHERE typeof(key) = 'text' AND typeof(value) = "
      "'text'",
      [&](sqlite3_stmt* handle) {
        const std::string_view value = text_of(handle, 2);
        if (auto reason = setting_out_of_range(text_of(handle, 1), value)) {
          kept.push_back({sqlite3_column_int64(handle, 0), std::string(value), std::move(*reason)});
        }
        return Status::Ok();
      }));
  for (const Kept& k : kept) {
    QS_TRY(log_kept_value(conn, "VALUE_NOT_READABLE", "settings", k.row,
                          {{"column", "value"}, {"value", k.value}, {"reason", k.reason}}, now));
  }
  return Status::Ok();
}

}  // namespace

Status mend_stored_values(Connection& conn, const std::string& now) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  QS_TRY(register_rule_function(conn, "stored_form_fault", 2, stored_form_fault));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_table_names(conn));
  for (const std::string& table : tables) QS_TRY(mend_table(conn, table, now));
  QS_TRY(set_back_number_counters(conn, now));
  QS_TRY(set_back_id_counters(conn, tables, now));
  QS_TRY(mend_settings(conn, now));
  return mend_accounts(conn, now);
}

}  // namespace qs::db
