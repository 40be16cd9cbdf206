/*
 * Tells whether a sign-in session still holds by comparing two snapshots of its account, one from
 * the sign-in and one from now. read_account_state builds a snapshot from the users row and the
 * process's count of restores, why_ended names the first difference it meets, and session_end_text
 * words that reason for the user. Nothing is kept here between calls, so the caller holds the
 * sign-in snapshot.
 */
#include "network/account_state.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "backup/restore.h"
#include "db/account_changes.h"
#include "db/database.h"
#include "users/login.h"

namespace qs::network {

SessionEnd why_ended(const AccountState& at_sign_in, const std::optional<AccountState>& now) {
  if (!now) return SessionEnd::kDeactivated;
  // Tested before the fields below: a restore can change those too, and would then be reported as,
  // say, a password change.
  if (now->restores != at_sign_in.restores) return SessionEnd::kRestored;
  // Compares the count of one kind, so a change undone since still shows: a role switched away and
  // back reads equal, but its count has moved on.
  auto changed = [&](int64_t unit) {
    return db::changes_of_kind(now->rights_changes, unit) !=
           db::changes_of_kind(at_sign_in.rights_changes, unit);
  };
  if (!now->active || !at_sign_in.active || changed(db::kActiveChange)) {
    return SessionEnd::kDeactivated;
  }
  if (now->role != at_sign_in.role || changed(db::kRoleChange)) return SessionEnd::kRoleChanged;
  if (CRYPTO_memcmp(now->credential_stamp.data(), at_sign_in.credential_stamp.data(),
                    at_sign_in.credential_stamp.size()) != 0 ||
      changed(db::kPasswordChange)) {
    return SessionEnd::kPasswordChanged;
  }
  // Any other difference of the count (a carry between its ranges).
  if (now->rights_changes != at_sign_in.rights_changes) return SessionEnd::kDeactivated;
  return SessionEnd::kNone;
}

std::string_view session_end_text(SessionEnd end) {
  switch (end) {
    case SessionEnd::kNone:
      return {};
    case SessionEnd::kDeactivated:
      return users::kDeactivatedText;
    case SessionEnd::kRoleChanged:
      return "Your role was changed; sign in again";
    case SessionEnd::kPasswordChanged:
      return "Your password was changed; sign in again";
    case SessionEnd::kRestored:
      return "The shop's data was restored from a backup; sign in again";
    case SessionEnd::kServerRestarted:
      return "The server was restarted; sign in again";
    case SessionEnd::kOtherAddress:
      return "This session was opened on another computer; sign in here";
    case SessionEnd::kEnded:
      // Shares the closing text with any value outside the enumerators.
      break;
  }
  return "Your session has ended; sign in again";
}

Result<std::optional<AccountState>> read_account_state(db::Connection& conn, int64_t user_id) {
  // Read before the row: a restore between the two ends the session at its
  // next call rather than never.
  const uint64_t restores = backup::restores_done();
  // A NULL is_active is read as 0, so such an account counts as inactive.
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(conn,
                                             "SELECT IFNULL(is_active, 0), role, password_hash, "
                                             "rights_changes "
                                             "FROM users WHERE id = ?"));
  QS_TRY(stmt.bind_all(user_id));
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  // No row is a success holding an empty optional, which why_ended reports as deactivated; a
  // failed query returns an error instead.
  if (!found) return std::optional<AccountState>();
  AccountState state;
  QS_ASSIGN_OR_RETURN(state.active, stmt.get_bool(0));
  QS_ASSIGN_OR_RETURN(state.role, stmt.get_text(1));
  QS_ASSIGN_OR_RETURN(const std::string phc, stmt.get_text(2));
  SHA256(reinterpret_cast<const unsigned char*>(phc.data()), phc.size(),
         state.credential_stamp.data());
  QS_ASSIGN_OR_RETURN(state.rights_changes, stmt.get_int(3));
  state.restores = restores;
  return std::optional<AccountState>(std::move(state));
}

}  // namespace qs::network
