// First-run set-up: the state lives in the settings row "setup_complete";
// only the exact text "true" means the shop is set up. A set-up shop on
// which no account can sign in as the administrator (none active of that
// role with a password hash the program can check: a file an earlier build
// or a restore left so) is set up again the same way, which makes the
// account "admin" the administrator; its orders, customers and other rows
// stay as they are.
//
// Thread safety: both functions may run on any thread; each opens its own
// connection on `db_path` and closes it on every return.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"
#include "db/settings.h"

namespace qs::users {

inline constexpr const char* kSetupAlreadyCompleteText = "Setup has already been completed";

// True while the set-up is still to be done: no "setup_complete" row, any
// text but exactly "true", or no account that can sign in as the
// administrator. Fails with the database layer's text, including for a
// value that is not text (NULL or a number). Writes nothing.
Result<bool> is_first_run(db::Connection& conn);

// In one transaction: stores every entry of `settings` as given, makes the
// account "admin" the administrator (role "ADMIN", active, `admin_name`, the
// hash of `admin_password`), updating it in place (keeping its id and
// is_system) or inserting it when missing, and sets "setup_complete" to
// "true" last. Refuses with kSetupAlreadyCompleteText once set-up is done
// and an account can sign in as the administrator, and a value out of its
// setting's range (db::check_settings), writing nothing. Any other failure (the database's text, or
// "Argon2 error: <fault>" from hashing) keeps nothing.
Status complete_setup(db::Connection& conn, const db::SettingsMap& settings,
                      std::string_view admin_name, std::string_view admin_password);

}  // namespace qs::users
