// The cloud-drive sign-in: the address of the provider's sign-in page, the
// loopback listener that takes the browser's return, and the link with a
// code the user pasted.
//
// Each sign-in carries a fresh `state` (checked on the return) and a PKCE
// verifier (S256), so a code is only worth something to the program that
// started the sign-in. One sign-in waits at a time: starting another ends
// the one before.
//
// Thread safety: every function may run on any thread; the one waiting
// sign-in is guarded by a lock of this file. The listener links the account
// on its own thread, with its own connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"
#include "gdrive/drive_config.h"

namespace qs::gdrive {

inline constexpr uint16_t kListenerPort = 8989;
inline constexpr std::string_view kRedirectUri = "http://127.0.0.1:8989/callback";
inline constexpr std::chrono::minutes kSignInTimeLimit{5};

struct SignInOptions {
  uint16_t port = kListenerPort;  // 0: any free port (tests)
  std::chrono::milliseconds time_limit = kSignInTimeLimit;
};

// Starts a sign-in and returns the sign-in page's address: the
// authorization endpoint with client_id, redirect_uri, response_type=code,
// scope, access_type=offline, prompt=consent, state, code_challenge and
// code_challenge_method=S256. The listener on 127.0.0.1:`options.port`
// links the account into the database at `db_path` when the browser
// returns. When the port cannot be bound the address is still returned: a
// pasted code (link_gdrive_account) finishes the sign-in then. Fails only
// when the system's random source fails.
Result<std::string> get_gdrive_auth_url(const std::string& db_path, const DriveConfig& config,
                                        const SignInOptions& options = {});

// Links with a code the user pasted (see link.h for the failures). Uses the
// waiting sign-in's verifier, and its redirect address unless
// `redirect_uri` is given; without a waiting sign-in the fixed redirect
// address and no verifier. A successful link ends the waiting sign-in.
// Returns the account's e-mail address.
Result<std::string> link_gdrive_account(db::Connection& conn, std::string_view code,
                                        const std::optional<std::string>& redirect_uri,
                                        const DriveConfig& config);

// Ends the waiting sign-in, if any, and stops its listener.
void end_sign_in();

}  // namespace qs::gdrive
