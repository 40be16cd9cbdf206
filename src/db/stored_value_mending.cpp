#include "db/stored_value_mending.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "core/password.h"
#include "core/roles.h"
#include "core/stored_values.h"
#include "core/value_readings.h"
#include "db/audit_log.h"
#include "db/column_domains.h"
#include "db/derived_tables.h"

namespace qs::db {
namespace {

using Json = nlohmann::ordered_json;

std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string_view text_of(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return {text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col))};
}

// stored_form_fault(kind, value): 1 when `value` is text that is not in the
// stored form of `kind` ('D' a date, 'T' a timestamp), else 0. Values of
// another type are the restore's to name.
void stored_form_fault(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) != SQLITE_TEXT) return sqlite3_result_int(context, 0);
  const auto* kind = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const std::string_view text{reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                              static_cast<size_t>(sqlite3_value_bytes(argv[1]))};
  const bool stored =
      kind != nullptr && kind[0] == 'D' ? is_stored_date(text) : is_stored_timestamp(text);
  sqlite3_result_int(context, stored ? 0 : 1);
}

Status register_stored_form_fault(const Connection& conn) {
  const int rc = sqlite3_create_function_v2(conn.handle(), "stored_form_fault", 2,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                            nullptr, stored_form_fault, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Error{sqlite3_errmsg(conn.handle())};
  return Status::Ok();
}

// A column whose values may need mending.
struct MendedColumn {
  std::string name;
  ColumnDomain domain = ColumnDomain::kNone;  // kDate or kTimestamp, else kNone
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
    if (domain == ColumnDomain::kDate || domain == ColumnDomain::kTimestamp) column.domain = domain;
    if (not_null == 0) column.null_value = null_stands_for(table, column.name, declared);
    if (column.domain != ColumnDomain::kNone || !column.null_value.empty()) {
      columns.push_back(std::move(column));
    }
  }
  return columns;
}

// One value to store, or one text without a reading to report.
struct Mending {
  int64_t row = 0;
  size_t column = 0;
  Json found;
  std::optional<std::string> reading;  // the stored form; none: the column's null_value
  std::string unreadable;              // the reason, for a text without a reading
};

std::optional<std::string> reading_of(ColumnDomain domain, std::string_view text) {
  return domain == ColumnDomain::kDate ? stored_date_reading(text) : stored_timestamp_reading(text);
}

std::string not_stored(ColumnDomain domain, std::string_view text) {
  return domain == ColumnDomain::kDate ? not_a_stored_date(text) : not_a_stored_timestamp(text);
}

// The mendings of `table`'s rows, in one pass over the table alone.
Result<std::vector<Mending>> mendings_of(const Connection& conn, const std::string& table,
                                         const std::vector<MendedColumn>& columns) {
  std::string list;
  std::string faults;
  for (const MendedColumn& column : columns) {
    const std::string c = sql_name(column.name);
    list += ", " + c;
    if (!column.null_value.empty()) faults += (faults.empty() ? "" : " OR ") + c + " IS NULL";
    if (column.domain != ColumnDomain::kNone) {
      faults += std::string(faults.empty() ? "" : " OR ") + "stored_form_fault('" +
                (column.domain == ColumnDomain::kDate ? "D" : "T") + "', " + c + ")";
    }
  }
  QS_ASSIGN_OR_RETURN(
      auto stmt, Statement::prepare(conn, "SELECT rowid" + list + " FROM main." + sql_name(table) +
                                              " NOT INDEXED WHERE " + faults));
  std::vector<Mending> mendings;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return mendings;
    sqlite3_stmt* handle = stmt.handle();
    const int64_t rowid = sqlite3_column_int64(handle, 0);
    for (size_t i = 0; i < columns.size(); ++i) {
      const int col = static_cast<int>(i) + 1;
      const int type = sqlite3_column_type(handle, col);
      const MendedColumn& column = columns[i];
      if (type == SQLITE_NULL && !column.null_value.empty()) {
        mendings.push_back({rowid, i, nullptr, std::nullopt, {}});
        continue;
      }
      if (type != SQLITE_TEXT || column.domain == ColumnDomain::kNone) continue;
      const std::string_view text = text_of(handle, col);
      const bool stored =
          column.domain == ColumnDomain::kDate ? is_stored_date(text) : is_stored_timestamp(text);
      if (stored) continue;
      Mending mending{rowid, i, std::string(text), reading_of(column.domain, text), {}};
      if (!mending.reading) mending.unreadable = not_stored(column.domain, text);
      mendings.push_back(std::move(mending));
    }
  }
}

Status mend_table(Connection& conn, const std::string& table, const std::string& now) {
  QS_ASSIGN_OR_RETURN(const std::vector<MendedColumn> columns, mended_columns(conn, table));
  if (columns.empty()) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const std::vector<Mending> mendings, mendings_of(conn, table, columns));
  for (const Mending& m : mendings) {
    const MendedColumn& column = columns[m.column];
    if (!m.unreadable.empty()) {
      QS_TRY(write_audit_row(
          conn, "VALUE_NOT_READABLE", table, m.row, std::nullopt,
          {{"column", column.name}, {"value", m.found}, {"reason", m.unreadable}}, now));
      continue;
    }
    const std::string set =
        "UPDATE main." + sql_name(table) + " SET " + sql_name(column.name) + " = ";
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

// Why an account cannot sign in as it stands, or nothing.
std::optional<std::string> unusable_account(std::string_view role, bool named,
                                            const std::optional<std::string_view>& hash) {
  if (!named) {
    return "its role \"" + std::string(role) +
           "\" is none of ADMIN, MANAGER, CASHIER or DRIVER: choose its role, then make it "
           "active again";
  }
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
    std::optional<std::string> unusable;
  };
  std::vector<Account> accounts;
  {
    QS_ASSIGN_OR_RETURN(auto stmt,
                        Statement::prepare(conn,
                                           "SELECT id, role, password_hash, is_active IS NOT 0 "
                                           "FROM main.users ORDER BY id"));
    for (;;) {
      QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
      if (!row) break;
      sqlite3_stmt* handle = stmt.handle();
      const std::string_view role = text_of(handle, 1);
      const auto named = users::role_named(role);
      std::optional<std::string_view> hash;
      if (sqlite3_column_type(handle, 2) == SQLITE_TEXT) hash = text_of(handle, 2);
      Account account{sqlite3_column_int64(handle, 0), std::string(role), std::nullopt,
                      std::nullopt};
      if (named && *named != role) account.stored_role = *named;
      if (sqlite3_column_int64(handle, 3) != 0) {
        account.unusable = unusable_account(role, named.has_value(), hash);
      }
      if (account.stored_role || account.unusable) accounts.push_back(std::move(account));
    }
  }
  for (const Account& a : accounts) {
    if (a.stored_role) {
      QS_TRY(execute(conn, "UPDATE main.users SET role = ? WHERE id = ?", *a.stored_role, a.id));
      QS_TRY(write_audit_row(conn, "VALUE_CORRECTED", "users", a.id, std::nullopt,
                             {{"column", "role"}, {"from", a.role}, {"to", *a.stored_role}}, now));
    }
    if (a.unusable) {
      QS_TRY(execute(conn, "UPDATE main.users SET is_active = 0 WHERE id = ?", a.id));
      QS_TRY(write_audit_row(conn, "ACCOUNT_DEACTIVATED", "users", a.id, std::nullopt,
                             {{"role", a.role}, {"reason", *a.unusable}}, now));
    }
  }
  return Status::Ok();
}

}  // namespace

Status mend_stored_values(Connection& conn, const std::string& now) {
  QS_TRY(register_stored_form_fault(conn));
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_table_names(conn));
  for (const std::string& table : tables) QS_TRY(mend_table(conn, table, now));
  return mend_accounts(conn, now);
}

}  // namespace qs::db
