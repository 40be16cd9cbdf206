#include "users/login.h"

#include "core/password.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::users {

Result<LoginResult> login(db::Connection& conn, std::string_view username,
                          std::string_view password) {
  // LoginResult's columns in field order, then what only the checks read.
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn,
                                             "SELECT id, username, role, name, mobile, "
                                             "password_hash, is_active FROM users WHERE username "
                                             "= ?1;"));
  QS_TRY(stmt.bind_all(username));
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  if (!found) return Error{kInvalidLoginText};

  QS_ASSIGN_OR_RETURN(const bool is_active, stmt.get_bool(6));
  if (!is_active) return Error{kDeactivatedText};

  QS_ASSIGN_OR_RETURN(const std::string phc, stmt.get_text(5));
  QS_ASSIGN_OR_RETURN(const bool matches, verify_password(password, phc));
  if (!matches) return Error{kInvalidLoginText};

  LoginResult result;
  QS_TRY(db::read_row(stmt, result));
  return result;
}

}  // namespace qs::users
