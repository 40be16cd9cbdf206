// Signing in: checks a username and password against the `users` table and
// answers who the account is. Writes nothing.
//
// Thread safety: may run on any thread; opens its own connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::users {

// The signed-in account (field order is the JSON key order). Carries no
// token, no password material and no flags.
struct LoginResult {
  int64_t id = 0;
  std::string username;  // as stored
  std::string role;      // the role's own name (roles.h) where it names one
  std::string name;
  std::optional<std::string> phone;  // the account's mobile
};
constexpr auto describe_record(std::type_identity<LoginResult>) {
  using R = LoginResult;
  return record<R>("LoginResult", field<&R::id>("id"), field<&R::username>("username"),
                   field<&R::role>("role"), field<&R::name>("name"), field<&R::phone>("phone"));
}

inline constexpr const char* kInvalidLoginText = "Invalid username or password";
inline constexpr const char* kDeactivatedText = "This account has been deactivated";

// Fails with kInvalidLoginText for an unknown username (exact match, letter
// case included) or a password that does not verify; with kDeactivatedText
// for an inactive account (its active flag 0 or NULL), whatever the password; with "Password hash
// parsing error: <fault>" when the stored hash is not PHC text; and with the
// database's text otherwise. The Argon2 cost is paid only for an existing,
// active account.
Result<LoginResult> login(db::Connection& conn, std::string_view username,
                          std::string_view password);

}  // namespace qs::users
