// The LAN server's wire format: the routes /api/v1/ping and /api/v1/invoke
// on an httplib server, the cross-origin layer, the Host check, sign-in
// sessions and the sign-in throttle.
//
//   - Every request must name this machine in its Host header (its address,
//     host name or "localhost"); otherwise 403.
//   - Cross-origin requests are answered only for the allowed origins (the
//     app's own page, app://local): OPTIONS gets the allow headers for them
//     alone, and any other request that carries a foreign Origin gets 403.
//   - POST /api/v1/invoke runs one call through the command door on the
//     serving thread. The acting user comes from the session named by
//     "Authorization: Bearer <token>". `login` is wrapped: a success opens a
//     session and adds its token to the answer as `session_token`; repeated
//     failures from one address are slowed down (429). `logout` ends the
//     call's session and answers null.
//
// Thread safety: the handlers run on the server's worker threads at once;
// LanApi's state is safe for that. Each worker thread keeps one call context
// (and so one database connection) for its life.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "network/host_names.h"
#include "network/invoke_request.h"
#include "network/sessions.h"
#include "network/sign_in_throttle.h"

namespace httplib {
class Server;
}

namespace qs::network {

inline constexpr const char* kAppOrigin = "app://local";

struct LanApiOptions {
  std::string db_path;  // the shop's database
  std::vector<std::string> allowed_origins = {kAppOrigin};
  // A session that has made no call for this long ends.
  std::chrono::seconds session_idle_limit = std::chrono::hours(12);
  SteadyNow now;  // tests: replaces the steady clock of sessions and throttle
};

// What the invoke route answers.
struct InvokeAnswer {
  int status = 200;
  std::string body;         // JSON text on 200, otherwise the plain text shown
  int64_t retry_after = 0;  // seconds, on 429
};

class LanApi {
 public:
  explicit LanApi(LanApiOptions options);
  LanApi(const LanApi&) = delete;
  LanApi& operator=(const LanApi&) = delete;

  // Installs the routes and the cross-origin layer on `server`, which must
  // not outlive this object.
  void install(httplib::Server& server);

 private:
  InvokeAnswer invoke(const InvokeRequest& request, const std::string& address,
                      std::string_view token);
  InvokeAnswer sign_in(const InvokeRequest& request, const std::string& address);
  bool origin_allowed(const std::string& origin) const;

  const LanApiOptions options_;
  OwnHostNames host_names_;
  SessionStore sessions_;
  SignInThrottle throttle_;
  std::mutex write_turn_;  // held by a call of a row that writes
};

}  // namespace qs::network
