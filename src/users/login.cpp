#include "users/login.h"

#include "core/password.h"
#include "db/database.h"

namespace qs::users {

Result<LoginResult> login(db::Connection& conn, std::string_view username,
                          std::string_view password) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn,
                                             "SELECT id, username, password_hash, role, name, "
                                             "mobile, is_active FROM users WHERE username = ?1;"));
  QS_TRY(stmt.bind_all(username));
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  if (!found) return Error{kInvalidLoginText};

  QS_ASSIGN_OR_RETURN(const bool is_active, stmt.get_bool(6));
  if (!is_active) return Error{kDeactivatedText};

  QS_ASSIGN_OR_RETURN(const std::string phc, stmt.get_text(2));
  QS_ASSIGN_OR_RETURN(const bool matches, verify_password(password, phc));
  if (!matches) return Error{kInvalidLoginText};

  LoginResult result;
  QS_ASSIGN_OR_RETURN(result.id, stmt.get_int(0));
  QS_ASSIGN_OR_RETURN(result.username, stmt.get_text(1));
  QS_ASSIGN_OR_RETURN(result.role, stmt.get_text(3));
  QS_ASSIGN_OR_RETURN(result.name, stmt.get_text(4));
  QS_ASSIGN_OR_RETURN(result.phone, stmt.get_optional_text(5));
  return result;
}

}  // namespace qs::users
