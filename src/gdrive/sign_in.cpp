#include "gdrive/sign_in.h"

#include <openssl/sha.h>

#include <memory>
#include <mutex>

#include "core/base64.h"
#include "core/random_source.h"
#include "gdrive/callback_listener.h"
#include "gdrive/link.h"
#include "gdrive/percent_encoding.h"

namespace qs::gdrive {
namespace {

struct PendingSignIn {
  std::string redirect_uri;
  std::string verifier;
  std::unique_ptr<CallbackListener> listener;  // null when the port was taken
};

// The one waiting sign-in. Destroyed at exit, which stops its listener.
struct SignInSlot {
  std::mutex mutex;
  std::unique_ptr<PendingSignIn> pending;
};

SignInSlot& slot() {
  static SignInSlot instance;
  return instance;
}

// 32 random bytes in URL-safe Base64: 43 characters, as PKCE asks of a
// verifier.
Result<std::string> random_token() {
  QS_ASSIGN_OR_RETURN(const std::string bytes, random_bytes(32));
  return encode_base64url(bytes);
}

std::string s256_challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return encode_base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Takes the waiting sign-in out of the slot; the caller destroys it outside
// the lock, since stopping a listener waits for its threads.
std::unique_ptr<PendingSignIn> take_pending() {
  const std::lock_guard lock(slot().mutex);
  return std::move(slot().pending);
}

}  // namespace

Result<std::string> get_gdrive_auth_url(const std::string& db_path, const DriveConfig& config,
                                        const SignInOptions& options) {
  take_pending().reset();
  QS_ASSIGN_OR_RETURN(const std::string state, random_token());
  auto pending = std::make_unique<PendingSignIn>();
  QS_ASSIGN_OR_RETURN(pending->verifier, random_token());

  // The handler runs on the listener's thread after this call has returned:
  // it owns copies of what it uses and opens its own connection.
  auto on_code = [db_path, config, verifier = pending->verifier](
                     const std::string& code, const std::string& redirect) -> Result<std::string> {
    QS_ASSIGN_OR_RETURN(const LinkedAccount account,
                        exchange_code(code, redirect, verifier, config));
    QS_ASSIGN_OR_RETURN(auto conn, db::Connection::open(db_path));
    return store_linked_account(conn, account);
  };
  auto listener =
      CallbackListener::start(options.port, state, options.time_limit, std::move(on_code));
  // A taken port leaves the pasted code as the way to finish.
  if (listener.ok()) pending->listener = std::move(listener).value();
  pending->redirect_uri =
      pending->listener ? pending->listener->redirect_uri() : loopback_redirect_uri(options.port);

  std::string url = config.auth_url;
  url += "?client_id=" + config.client_id;
  url += "&redirect_uri=" + percent_encode(pending->redirect_uri);
  url += "&response_type=code&scope=" + percent_encode(config.scopes);
  url += "&access_type=offline&prompt=consent";
  url += "&state=" + state;
  url += "&code_challenge=" + s256_challenge(pending->verifier);
  url += "&code_challenge_method=S256";

  std::unique_ptr<PendingSignIn> replaced;  // a sign-in started meanwhile; ended after the lock
  {
    const std::lock_guard lock(slot().mutex);
    replaced = std::exchange(slot().pending, std::move(pending));
  }
  return url;
}

Result<std::string> link_gdrive_account(db::Connection& conn, std::string_view code,
                                        const std::optional<std::string>& redirect_uri,
                                        const DriveConfig& config) {
  std::string redirect(kRedirectUri);
  std::string verifier;
  {
    const std::lock_guard lock(slot().mutex);
    if (slot().pending) {
      redirect = slot().pending->redirect_uri;
      verifier = slot().pending->verifier;
    }
  }
  if (redirect_uri) redirect = *redirect_uri;
  QS_ASSIGN_OR_RETURN(const LinkedAccount account, exchange_code(code, redirect, verifier, config));
  QS_ASSIGN_OR_RETURN(std::string email, store_linked_account(conn, account));
  end_sign_in();
  return email;
}

void end_sign_in() { take_pending().reset(); }

}  // namespace qs::gdrive
