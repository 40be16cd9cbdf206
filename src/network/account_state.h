// What a sign-in session depends on in its account: whether the account is
// active, its role, and a stamp of its stored password. A session is good
// only while all three still read as they did at its sign-in, so that a
// deactivation, a change of role or of password — made on any terminal, or
// by restoring a backup — ends the rights of every session opened before.
//
// Thread safety: stateless; the connection is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace qs::db {
class Connection;
}

namespace qs::network {

struct AccountState {
  bool active = false;
  std::string role;
  // SHA-256 of the stored password hash: changes with every new password
  // without keeping the hash itself in memory.
  std::array<unsigned char, 32> credential_stamp{};

  // True when `now` still grants what this state granted at sign-in.
  bool same_rights_as(const AccountState& now) const;
};

// The account `user_id` as it reads now (one lookup by primary key);
// nothing when no such account exists. Fails with SQLite's text.
Result<std::optional<AccountState>> read_account_state(db::Connection& conn, int64_t user_id);

}  // namespace qs::network
