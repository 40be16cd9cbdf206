// A count of the changes to each account's rights, kept by the database
// itself: `users.rights_changes` grows whenever the account's active flag,
// role or password hash changes, by any program or terminal that writes the
// file. A sign-in session remembers the count it read and ends when it has
// moved on, even if the change was undone since (deactivated, then
// reactivated).
//
// The three kinds of change are counted in separate bit ranges of the one
// number, so that a session can tell its user which one ended it:
//   bits  0-19  changes of is_active
//   bits 20-39  changes of role
//   bits 40-59  changes of password_hash
// (a range that overflows after a million changes carries into the next,
// which still reads as a change).
//
// Thread safety: stateless; the connection is the caller's.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

inline constexpr int64_t kActiveChange = int64_t{1};
inline constexpr int64_t kRoleChange = int64_t{1} << 20;
inline constexpr int64_t kPasswordChange = int64_t{1} << 40;

// Schema step 9: adds `rights_changes` (0 on every existing account) where
// missing, and the trigger that keeps it. Runs inside the caller's
// transaction; fails with SQLite's text.
Status install_account_change_counter(Connection& conn);

// How many changes of the kind `unit` (kActiveChange, kRoleChange or
// kPasswordChange) the count `changes` holds.
int64_t changes_of_kind(int64_t changes, int64_t unit);

}  // namespace qs::db
