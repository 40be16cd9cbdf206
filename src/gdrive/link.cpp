/*
 * Turns a sign-in code into a stored account link, and clears that link again. exchange_code does
 * only network work: it trades the code for tokens, then uses the new access token to ask whose
 * account it is. Its LinkedAccount goes to store_linked_account, which seals the tokens and writes
 * the settings rows. The two steps meet only in that struct, so no transaction is open while a
 * request runs.
 */
#include "gdrive/link.h"

#include "core/utf8.h"
#include "db/settings.h"
#include "gdrive/percent_encoding.h"
#include "gdrive/provider_records.h"
#include "gdrive/sealed_settings.h"

namespace qs::gdrive {
namespace {

Error prefixed(std::string_view prefix, const Error& error) {
  return Error{std::string(prefix) + error.text};
}

}  // namespace

Result<LinkedAccount> exchange_code(std::string_view code, std::string_view redirect_uri,
                                    std::string_view code_verifier, const DriveConfig& config) {
  // The trimmed view points into the caller's `code`, which must stay alive until form_encode has
  // copied it into the body.
  const std::string_view trimmed = trim_unicode_whitespace(code);
  if (trimmed.empty()) return Error{"Authorization code cannot be empty."};

  std::vector<std::pair<std::string_view, std::string_view>> fields = {
      {"code", trimmed},
      {"client_id", config.client_id},
      {"client_secret", config.client_secret},
      {"redirect_uri", redirect_uri},
      {"grant_type", "authorization_code"}};
  // An empty verifier leaves the field out altogether rather than sending "code_verifier=".
  if (!code_verifier.empty()) fields.emplace_back("code_verifier", code_verifier);
  HttpRequest token_request{HttpRequest::Method::kPost,
                            config.token_url,
                            {"Content-Type: application/x-www-form-urlencoded"},
                            form_encode(fields)};
  auto token_answer = send_http(token_request, config.limits);
  if (!token_answer.ok()) return prefixed("Google OAuth exchange failed: ", token_answer.error());
  auto token = read_token_response(token_answer->body);
  if (!token.ok()) return prefixed("Invalid token response: ", token.error());

  // This request needs the access token just read, so the two calls cannot be swapped or run side
  // by side.
  HttpRequest user_request{HttpRequest::Method::kGet,
                           config.userinfo_url,
                           {"Authorization: Bearer " + token->access_token},
                           {}};
  auto user_answer = send_http(user_request, config.limits);
  if (!user_answer.ok()) return prefixed("Failed to fetch user email: ", user_answer.error());
  auto user = read_user_info(user_answer->body);
  if (!user.ok()) return prefixed("Failed to read user info: ", user.error());

  // An absent refresh token becomes empty text, which store_linked_account takes as "leave the
  // stored one alone".
  return LinkedAccount{std::move(user->email), std::move(token->access_token),
                       token->refresh_token.value_or("")};
}

Result<std::string> store_linked_account(db::Connection& conn, const LinkedAccount& account) {
  // Both seals run before the transaction begins, so a sealing failure returns with no transaction
  // opened.
  QS_ASSIGN_OR_RETURN(const std::string sealed_access, seal_setting_value(account.access_token));
  QS_ASSIGN_OR_RETURN(const std::string sealed_refresh, seal_setting_value(account.refresh_token));
  QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
  QS_TRY(db::update_setting(conn, "gdrive_connected", "true"));
  QS_TRY(db::update_setting(conn, "gdrive_email", account.email));
  // The test is on the plain token, not on `sealed_refresh`, which was made even for an empty one.
  if (!account.refresh_token.empty()) {
    QS_TRY(db::update_setting(conn, "gdrive_refresh_token", sealed_refresh));
  }
  QS_TRY(db::update_setting(conn, "gdrive_access_token", sealed_access));
  QS_TRY(tx.commit());
  return account.email;
}

Status unlink_gdrive_account(db::Connection& conn) {
  QS_TRY(db::update_setting(conn, "gdrive_connected", "false"));
  // The rows are overwritten with empty text, not deleted. The first failure returns at once,
  // leaving earlier writes to the caller's transaction to undo.
  for (const char* key : {"gdrive_email", "gdrive_refresh_token", "gdrive_access_token"}) {
    QS_TRY(db::update_setting(conn, key, ""));
  }
  return Status::Ok();
}

}  // namespace qs::gdrive
