#include "users/login.h"

#include "core/password.h"
#include "core/roles.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::users {
namespace {

// A stored hash that no account has, made with the same cost as a real one.
// Checking a password against it makes a sign-in with an unknown name take
// as long as one with a wrong password, so the time of the answer does not
// tell which names exist.
const std::string& unknown_account_hash() {
  static const std::string phc = [] {
    auto made = hash_password("no account has this password");
    return made.ok() ? std::move(made).value() : std::string();
  }();
  return phc;
}

}  // namespace

Result<LoginResult> login(db::Connection& conn, std::string_view username,
                          std::string_view password) {
  // LoginResult's columns in field order, then what only the checks read.
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn,
                                             "SELECT id, username, role, name, mobile, "
                                             "password_hash, IFNULL(is_active, 0) FROM users WHERE "
                                             "username "
                                             "= ?1;"));
  QS_TRY(stmt.bind_all(username));
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  if (!found) {
    if (!unknown_account_hash().empty()) {
      static_cast<void>(verify_password(password, unknown_account_hash()));
    }
    return Error{kInvalidLoginText};
  }

  QS_ASSIGN_OR_RETURN(const bool is_active, stmt.get_bool(6));
  if (!is_active) return Error{kDeactivatedText};

  QS_ASSIGN_OR_RETURN(const std::string phc, stmt.get_text(5));
  QS_ASSIGN_OR_RETURN(const bool matches, verify_password(password, phc));
  if (!matches) return Error{kInvalidLoginText};

  LoginResult result;
  QS_TRY(db::read_row(stmt, result));
  // The page compares roles by their stored names.
  if (const auto role = role_named(result.role)) result.role = std::string(*role);
  return result;
}

}  // namespace qs::users
