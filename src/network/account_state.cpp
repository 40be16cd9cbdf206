#include "network/account_state.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "db/database.h"

namespace qs::network {

bool AccountState::same_rights_as(const AccountState& now) const {
  return now.active && active && now.role == role &&
         CRYPTO_memcmp(now.credential_stamp.data(), credential_stamp.data(),
                       credential_stamp.size()) == 0;
}

Result<std::optional<AccountState>> read_account_state(db::Connection& conn, int64_t user_id) {
  QS_ASSIGN_OR_RETURN(auto stmt,
                      db::Statement::prepare(
                          conn, "SELECT is_active, role, password_hash FROM users WHERE id = ?"));
  QS_TRY(stmt.bind_all(user_id));
  QS_ASSIGN_OR_RETURN(const bool found, stmt.step());
  if (!found) return std::optional<AccountState>();
  AccountState state;
  QS_ASSIGN_OR_RETURN(state.active, stmt.get_bool(0));
  QS_ASSIGN_OR_RETURN(state.role, stmt.get_text(1));
  QS_ASSIGN_OR_RETURN(const std::string phc, stmt.get_text(2));
  SHA256(reinterpret_cast<const unsigned char*>(phc.data()), phc.size(),
         state.credential_stamp.data());
  return std::optional<AccountState>(std::move(state));
}

}  // namespace qs::network
