// Staff accounts in the `users` table. Accounts are never deleted: one leaves
// service by being made inactive. Usernames are compared exactly, letter case
// included. A role is stored by its own name ("ADMIN", "MANAGER", "CASHIER",
// "DRIVER"; roles.h), whatever letter case or spaces around it it is sent
// with.
//
// Failures carry the database's text unless stated otherwise.
//
// Thread safety: uses only the connection passed in; writers rely on the
// caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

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
constexpr auto describe_record(std::type_identity<User>) {
  using R = User;
  return record<R>("User", field<&R::id>("id"), field<&R::name>("name"),
                   field<&R::username>("username"), field<&R::mobile>("mobile"),
                   field<&R::email>("email"), field<&R::role>("role"),
                   field<&R::is_active>("is_active"), field<&R::is_system>("is_system"));
}

struct CreateUserInput {
  std::string name;
  std::string username;
  std::string password_cleartext;  // hashed, never stored or returned
  std::optional<std::string> mobile;
  std::optional<std::string> email;
  std::string role;
};
constexpr auto describe_record(std::type_identity<CreateUserInput>) {
  using R = CreateUserInput;
  return record<R>(
      "Args", field<&R::name>("name"), field<&R::username>("username"),
      field<&R::password_cleartext>("password_cleartext").page_key("passwordCleartext"),
      field<&R::mobile>("mobile"), field<&R::email>("email"), field<&R::role>("role"));
}

struct UpdateUserInput {
  int64_t id = 0;
  std::string name;
  std::optional<std::string> mobile;  // none stores NULL
  std::optional<std::string> email;   // none stores NULL
  std::string role;
  bool is_active = true;
};
constexpr auto describe_record(std::type_identity<UpdateUserInput>) {
  using R = UpdateUserInput;
  return record<R>("Args", field<&R::id>("id"), field<&R::name>("name"),
                   field<&R::mobile>("mobile"), field<&R::email>("email"), field<&R::role>("role"),
                   field<&R::is_active>("is_active").page_key("isActive"));
}

// The account's stored role; fails with "Query returned no rows" for an
// unknown id.
Result<std::string> role_of(const db::Connection& conn, int64_t user_id);

inline constexpr const char* kCannotDeactivateSystemText = "Cannot deactivate system accounts";

// Every account, active or not, ordered by name bytewise ("Zoe" before
// "adam"). A row that cannot be read is left out, and so is one whose active
// flag is NULL: it is neither active nor inactive (sign-in takes it as
// inactive). A failure while stepping ends the list with the rows read so far.
Result<std::vector<User>> list_users(db::Connection& conn);

// Adds an active, non-system account with the password hashed and the role
// stored by its own name. Fails with stored_role's text (roles.h) for a text
// that names no role, with "UNIQUE constraint failed: users.username" when
// the username is taken, or with the hashing library's text alone.
Status create_user(db::Connection& conn, const CreateUserInput& input);

// Changes name, mobile, email, role (stored by its own name) and active flag;
// never the username or password. Fails with stored_role's text for a text
// that names no role, with "Query returned no rows" for an unknown id and with
// kCannotDeactivateSystemText when a system account would be made inactive
// (nothing is written then).
Status update_user(db::Connection& conn, const UpdateUserInput& input);

// Replaces the account's password hash; no old password is asked for. Fails
// with "Query returned no rows" for an unknown id, or with the hashing
// library's text alone.
Status change_user_password(db::Connection& conn, int64_t id,
                            std::string_view new_password_cleartext);

}  // namespace qs::users
