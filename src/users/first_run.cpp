#include "users/first_run.h"

#include "core/password.h"
#include "core/roles.h"
#include "db/database.h"

namespace qs::users {
namespace {

// Whether any account can sign in as the administrator: active, of the
// administrator's role, with a password hash the program can check.
Result<bool> administrator_can_sign_in(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn,
                                             "SELECT role, password_hash FROM users WHERE "
                                             "is_active IS 1 AND typeof(role) = 'text' AND "
                                             "typeof(password_hash) = 'text'"));
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return false;
    QS_ASSIGN_OR_RETURN(const std::string role, stmt.get_text(0));
    QS_ASSIGN_OR_RETURN(const std::string hash, stmt.get_text(1));
    if (is_admin_role(role) && check_password_hash(hash).ok()) return true;
  }
}

}  // namespace

Result<bool> is_first_run(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(
      auto stmt, db::Statement::prepare(
                     conn, "SELECT IFNULL(value, '') FROM settings WHERE key = 'setup_complete';"));
  QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
  if (!has_row) return true;
  auto value = stmt.get_text(0);
  if (!value.ok()) return std::move(value).error();
  if (*value != "true") return true;
  QS_ASSIGN_OR_RETURN(const bool administrator, administrator_can_sign_in(conn));
  return !administrator;
}

Status complete_setup(db::Connection& conn, const db::SettingsMap& settings,
                      std::string_view admin_name, std::string_view admin_password) {
  // The flag is read before anything is written, so the write lock is taken
  // up front: two set-ups at once cannot both pass the check.
  // A second set-up would silently replace the administrator's password
  // from a screen shown before anyone signs in.
  if (db::get_setting(conn, "setup_complete") == "true") {
    QS_ASSIGN_OR_RETURN(const bool administrator, administrator_can_sign_in(conn));
    if (administrator) return Error{kSetupAlreadyCompleteText};
  }

  QS_TRY(db::check_settings(settings));
  {
    QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(
                                       conn,
                                       "INSERT OR REPLACE INTO settings (key, value, updated_at) "
                                       "VALUES (?1, ?2, datetime('now'));"));
    for (const auto& [key, value] : settings) {
      stmt.reset();
      QS_TRY(stmt.bind_all(key, value));
      QS_TRY(stmt.execute());
    }
  }

  auto phc = hash_password(admin_password);
  if (!phc.ok()) return Error{"Argon2 error: " + phc.error().text};

  // Updating in place keeps the seeded administrator's id, so rows that
  // reference it (orders, payments) stay attached, and keeps is_system.
  QS_ASSIGN_OR_RETURN(
      const int64_t updated,
      db::execute(conn,
                  "UPDATE users SET name = ?, password_hash = ?, role = 'ADMIN', is_active = 1, "
                  "created_at = datetime('now'), updated_at = datetime('now') "
                  "WHERE username = 'admin'",
                  admin_name, *phc));
  if (updated == 0) {
    QS_TRY(db::execute(conn,
                       "INSERT INTO users (name, username, password_hash, role, is_active, "
                       "created_at, updated_at)\n"
                       "VALUES (?, 'admin', ?, 'ADMIN', 1, datetime('now'), datetime('now'))",
                       admin_name, *phc));
  }

  QS_TRY(db::execute_sql(conn,
                         "INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES "
                         "('setup_complete', 'true', datetime('now'));"));
  return Status::Ok();
}

}  // namespace qs::users
