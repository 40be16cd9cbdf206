/*
 * Reads and changes rows of the users table through statements with bound values. Creating or
 * updating an account first turns the sent role into its stored form, and a new password is hashed
 * before any SQL runs, so only the hash reaches the table. Nothing here opens a transaction.
 */
#include "users/accounts.h"

#include "core/clock.h"
#include "core/password.h"
#include "core/roles.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::users {

Result<std::string> role_of(const db::Connection& conn, int64_t user_id) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn, "SELECT role FROM users WHERE id = ?"));
  QS_TRY(stmt.bind(1, user_id));
  // An unknown id fails at this step, so the column read below always has a row behind it.
  QS_TRY(stmt.step_row());
  return stmt.get_text(0);
}

Result<std::vector<User>> list_users(db::Connection& conn) {
  // IFNULL makes a missing is_system read as 0, because User holds that flag as a plain bool.
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn,
                                             "SELECT id, name, username, mobile, email, role, "
                                             "is_active, IFNULL(is_system, 0) FROM users WHERE "
                                             "is_active IS NOT NULL ORDER BY name ASC"));
  std::vector<User> users;
  while (true) {
    auto has_row = stmt.step();
    if (!has_row.ok() || !*has_row) break;
    // A new User for each row keeps values of a partly read row out of the next one.
    User user;
    if (db::read_row(stmt, user).ok()) users.push_back(std::move(user));
  }
  return users;
}

Status create_user(db::Connection& conn, const CreateUserInput& input) {
  QS_ASSIGN_OR_RETURN(const std::string role, stored_role(input.role));
  QS_ASSIGN_OR_RETURN(const std::string phc, hash_password(input.password_cleartext));
  // Taken once, so created_at and updated_at are identical on a new account.
  const std::string now = format_rfc3339_utc(now_utc());
  QS_TRY(db::execute(conn,
                     "INSERT INTO users (name, username, password_hash, mobile, email, role, "
                     "is_active, is_system, created_at, updated_at)\n"
                     "VALUES (?, ?, ?, ?, ?, ?, 1, 0, ?, ?)",
                     input.name, input.username, phc, input.mobile, input.email, role, now, now));
  return Status::Ok();
}

Status update_user(db::Connection& conn, const UpdateUserInput& input) {
  QS_ASSIGN_OR_RETURN(const std::string role, stored_role(input.role));
  // The system-account check and the write form one unit.
  {
    // An unknown id already fails in this block, which is why the UPDATE below does not look at
    // its count of changed rows.
    QS_ASSIGN_OR_RETURN(
        auto stmt,
        db::Statement::prepare(conn, "SELECT IFNULL(is_system, 0) FROM users WHERE id = ?"));
    QS_TRY(stmt.bind_all(input.id));
    QS_TRY(stmt.step_row());
    QS_ASSIGN_OR_RETURN(const bool is_system, stmt.get_bool(0));
    // Only deactivation is refused; a system account's name, contact details and role can still be
    // changed.
    if (is_system && !input.is_active) return Error{kCannotDeactivateSystemText};
  }
  QS_TRY(db::execute(conn,
                     "UPDATE users SET name = ?, mobile = ?, email = ?, role = ?, is_active = ?, "
                     "updated_at = ? WHERE id = ?",
                     input.name, input.mobile, input.email, role, input.is_active,
                     format_rfc3339_utc(now_utc()), input.id));
  return Status::Ok();
}

Status change_user_password(db::Connection& conn, int64_t id,
                            std::string_view new_password_cleartext) {
  QS_ASSIGN_OR_RETURN(const std::string phc, hash_password(new_password_cleartext));
  // SQLite counts the rows the WHERE clause matched, even if their values stay the same, so 0
  // means that no account has this id.
  QS_ASSIGN_OR_RETURN(
      const int64_t changed,
      db::execute(conn, "UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", phc,
                  format_rfc3339_utc(now_utc()), id));
  // Reporting success for an unknown account would tell the operator a
  // password was set when none was.
  if (changed == 0) return Error{db::kNoRowsText};
  return Status::Ok();
}

}  // namespace qs::users
