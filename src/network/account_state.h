// What a sign-in session depends on in its account: whether the account is
// active, its role, a stamp of its stored password, the count of changes to
// those three (db/account_changes.h) and the count of restores done
// (backup/restore.h). A session is good only while all of them still read as they did at
// its sign-in, so that a deactivation, a change of role or of password
// (made on any terminal or by another program, even if undone since) and
// the restore of a backup end the rights of every session opened before.
//
// Thread safety: stateless; the connection is the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  int64_t rights_changes = 0;  // users.rights_changes
  // Restores done in this process. Not the file's schema cookie, which a
  // restore moves on too, but so does any change of the schema (statistics
  // that ANALYZE makes for the first time, an index added).
  uint64_t restores = 0;
};

// Why a session no longer acts for its account.
enum class SessionEnd : uint8_t {
  kNone,             // it still does
  kDeactivated,      // the account is inactive, gone, or was deactivated since
  kRoleChanged,      // its role changed, even if back again
  kPasswordChanged,  // its password changed
  kRestored,         // the shop's data was restored from a backup
  kServerRestarted,  // the token was issued by an earlier run of the server
  kOtherAddress,     // the session was opened from another address
  kEnded,            // signed out, idle too long, or ended by newer sessions
};

// Why a session opened with `at_sign_in` has ended, given its account as it
// reads now (nothing: the account is gone); kNone while it holds.
SessionEnd why_ended(const AccountState& at_sign_in, const std::optional<AccountState>& now);

// The text a client terminal shows on its sign-in screen for `end`: "This
// account has been deactivated", "Your role was changed; sign in again",
// ... Empty for kNone.
std::string_view session_end_text(SessionEnd end);

// The account `user_id` as it reads now (one lookup by primary key);
// nothing when no such account exists. Fails with SQLite's text.
Result<std::optional<AccountState>> read_account_state(db::Connection& conn, int64_t user_id);

}  // namespace qs::network
