// Linking the installation to one cloud-drive account and removing the link.
// The link lives in the settings table:
//   gdrive_connected      "true" after a link, "false" after unlinking
//   gdrive_email          the account's e-mail address (plain text)
//   gdrive_refresh_token  sealed (sealed_settings.h); kept when a link's
//                         token answer carries none
//   gdrive_access_token   sealed
//
// Thread safety: every function may run on any thread; a Connection belongs
// to one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"
#include "gdrive/drive_config.h"

namespace qs::gdrive {

struct LinkedAccount {
  std::string email;
  std::string access_token;
  std::string refresh_token;  // empty: the answer carried none
};

// Exchanges an authorization code for tokens (sending the PKCE
// `code_verifier` when not empty) and asks for the account's e-mail address.
// Failures: "Authorization code cannot be empty." (the code is only white
// space), "Google OAuth exchange failed: ...", "Invalid token response:
// ...", "Failed to fetch user email: ...", "Failed to read user info: ...".
Result<LinkedAccount> exchange_code(std::string_view code, std::string_view redirect_uri,
                                    std::string_view code_verifier, const DriveConfig& config);

// Stores the link in one transaction of its own, begun here because the
// exchange before it must not hold the database: all four settings or none
// (a refresh token only when the account carries one). Tokens are sealed
// before anything is written. Returns the e-mail address.
Result<std::string> store_linked_account(db::Connection& conn, const LinkedAccount& account);

// Marks the link removed and empties the e-mail and both tokens (the caller's
// unit of work makes it one write). No request goes to the provider;
// `last_gdrive_sync_at` stays.
Status unlink_gdrive_account(db::Connection& conn);

}  // namespace qs::gdrive
