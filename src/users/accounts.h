// Staff accounts in the `users` table. Accounts are never deleted: one leaves
// service by being made inactive. Usernames are compared exactly, letter case
// included. Roles are stored as sent ("ADMIN", "MANAGER", "CASHIER",
// "DRIVER"); these functions test none.
//
// Every function opens its own connection on `db_path` and closes it on
// every return; failures carry the database's text unless stated otherwise.
//
// Thread safety: every function may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qs::users {

// One account as list_users returns it (field order is the JSON key order).
struct User {
  int64_t id = 0;
  std::string name;
  std::string username;
  std::optional<std::string> mobile;
  std::optional<std::string> email;
  std::string role;
  bool is_active = true;
  bool is_system = false;
};

struct CreateUserInput {
  std::string name;
  std::string username;
  std::string password_cleartext;  // hashed, never stored or returned
  std::optional<std::string> mobile;
  std::optional<std::string> email;
  std::string role;
};

struct UpdateUserInput {
  int64_t id = 0;
  std::string name;
  std::optional<std::string> mobile;  // none stores NULL
  std::optional<std::string> email;   // none stores NULL
  std::string role;
  bool is_active = true;
};

inline constexpr const char* kCannotDeactivateSystemText = "Cannot deactivate system accounts";

// Every account, active or not, ordered by name bytewise ("Zoe" before
// "adam"). A row that cannot be read is left out; a failure while stepping
// ends the list with the rows read so far.
Result<std::vector<User>> list_users(const std::string& db_path);

// Adds an active, non-system account with the password hashed. Nothing is
// validated. Fails with "UNIQUE constraint failed: users.username" when the
// username is taken, or with the hashing library's text alone.
Status create_user(const std::string& db_path, const CreateUserInput& input);

// Changes name, mobile, email, role and active flag; never the username or
// password. Fails with "Query returned no rows" for an unknown id and with
// kCannotDeactivateSystemText when a system account would be made inactive
// (nothing is written then).
Status update_user(const std::string& db_path, const UpdateUserInput& input);

// Replaces the account's password hash; no old password is asked for. Fails
// with "Query returned no rows" for an unknown id, or with the hashing
// library's text alone.
Status change_user_password(const std::string& db_path, int64_t id,
                            std::string_view new_password_cleartext);

}  // namespace qs::users
