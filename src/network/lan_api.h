// The LAN server's wire format, apart from the transport: the routes
// /api/v1/ping and /api/v1/invoke, the cross-origin layer, the Host check,
// sign-in sessions and the sign-in throttle. The server (lan_server.h) reads
// a request's head, asks answer_head(), reads the body only when told to,
// and gives it to read_call() and answer_call().
//
//   - Every request must name this machine in its one Host header (its
//     address, host name or "localhost"); otherwise 403, or 400 when it
//     carries several Host headers.
//   - Cross-origin requests are answered only for the allowed origins (the
//     app's own page, app://local): OPTIONS gets the allow headers for them
//     alone, and any other request that carries a foreign Origin gets 403.
//   - POST /api/v1/invoke runs one call through the command door. The
//     acting user comes from the session named by "Authorization: Bearer
//     <token>", and only while the account still grants what it did at
//     sign-in (checked on every call); otherwise the session ends and the
//     call goes on without one, which a command that needs a session answers
//     with 401. A call that names a session which has ended is answered 401
//     with the reason its terminal shows ("Your role was changed; sign in
//     again", see account_state.h). `login` is wrapped: a success opens a
//     session and adds its token to the answer as `session_token`; repeated
//     failures from one address are slowed down, and attempts beyond what
//     may run at once refused (429). `logout` ends the call's session and
//     answers null.
//
// Thread safety: every member may be called from several threads at once.
// Each command worker thread keeps one call context (and so one database
// connection) for its life; a whole list borrows one from a shelf of a few
// (context_shelf.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/json_writer.h"
#include "network/host_names.h"
#include "network/invoke_request.h"
#include "network/sessions.h"
#include "network/sign_in_throttle.h"
#include "network/signed_in_addresses.h"

namespace qs::network {

class ContextShelf;

inline constexpr const char* kAppOrigin = "app://local";

struct LanApiOptions {
  std::string db_path;  // the shop's database
  std::vector<std::string> allowed_origins = {kAppOrigin};
  // A session that has made no call for this long ends.
  std::chrono::seconds session_idle_limit = std::chrono::hours(12);
  // The addresses that signed in, kept by the caller across the server's
  // runs so that a restart does not forget the shop's counters; empty: this
  // run keeps its own.
  std::shared_ptr<SignedInAddresses> signed_in_addresses;
  // The names of the server's runs, kept by the caller across runs so that
  // a token of an earlier run is told the server restarted; empty: only
  // this run's name is known.
  std::shared_ptr<ServerRuns> server_runs;
  SteadyNow now;  // tests: replaces the steady clock of sessions and throttle
};

// The parts of a request's head that the API reads.
struct RequestHead {
  std::string method;
  std::string path;  // the target without its query
  std::optional<std::string> host;
  std::size_t host_headers = 0;  // how many Host headers came (one is valid)
  std::optional<std::string> origin;
  std::string content_type;
  std::string authorization;
  std::string remote_address;
  std::optional<std::string> transfer_encoding;  // its one header, as sent
};

// One answer. A HEAD request gets the same headers without the body.
struct HttpAnswer {
  int status = 200;
  std::string content_type;  // empty: no Content-Type header
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;  // the connection cannot carry another request
  // The live session the call carried or opened (SessionUser::id), 0: none.
  // Its connection is a counter's.
  uint64_t session = 0;
};

// Who makes a call, as far as its session tells before the call runs.
struct Caller {
  uint64_t session = 0;  // the live session it carries (SessionUser::id), 0: none
  int64_t account = 0;   // that session's account, 0: none
};

// Why a request's body could not be read whole.
enum class BodyFault : uint8_t {
  kTooLarge,   // beyond kMaxNetworkMessageBytes
  kBrokeOff,   // the connection ended first
  kTooSlow,    // the body's deadline passed first
  kBadChunks,  // a chunk's size line or end is not well formed
};

class LanApi {
 public:
  explicit LanApi(LanApiOptions options);
  ~LanApi();
  LanApi(const LanApi&) = delete;
  LanApi& operator=(const LanApi&) = delete;

  // The answer decided by the head alone, or nothing when the request is a
  // call whose body must be read and given to read_call(). Cheap: runs
  // no command and touches no database.
  std::optional<HttpAnswer> answer_head(const RequestHead& head);

  // The call in a body that has arrived whole, or the answer that refuses
  // it (not JSON, or not a call).
  std::variant<InvokeRequest, HttpAnswer> read_call(const RequestHead& head,
                                                    std::string_view body) const;

  // Who makes `request`, with `head`: the live session it carries, opened
  // from the request's address, and its account; neither when its command
  // takes no session (it runs without one) or it carries none. Neither the
  // session is marked used nor its account read: the call itself does
  // that.
  Caller caller(const RequestHead& head, const InvokeRequest& request);

  // True when the call's command writes to the database.
  static bool writes(const InvokeRequest& request);
  // True for `login`, whose password check takes a while and runs on the
  // server's sign-in threads.
  static bool signs_in(const InvokeRequest& request) { return request.cmd == "login"; }

  // Before a `login` call: the 429 that refuses it when its address must
  // wait or has too many attempts under way; otherwise nothing, and the
  // attempt is under way until answer_call() has run it.
  std::optional<HttpAnswer> begin_sign_in(const RequestHead& head);
  // Ends a sign-in let in by begin_sign_in() that will not run (its client
  // left before its turn): no password was tried, so no failure counts.
  void drop_sign_in(const RequestHead& head);
  // The 429 of a sign-in that finds no room on the sign-in threads.
  HttpAnswer crowded_sign_in(const RequestHead& head) const;
  // The 503 of a call whose large answer finds no room in the server's
  // memory budget, or no place among the large calls waiting.
  HttpAnswer busy(const RequestHead& head) const;
  // The 503 of a whole list beyond those its caller's computer, or its
  // caller's account, may receive at once.
  HttpAnswer busy_address(const RequestHead& head) const;
  HttpAnswer busy_account(const RequestHead& head) const;
  // The 503 of a whole list that cannot be held for its reader, saying why
  // (commands/answer_spool.h).
  HttpAnswer busy(const RequestHead& head, std::string text) const;
  // True when `address` signed in, or made a call with a live session,
  // within the last week (signed_in_addresses.h).
  bool signed_in_from(const std::string& address) const;

  // Runs the call; blocks for as long as the command takes. A `login` call
  // must have been let in by begin_sign_in(). With `stream`, a successful
  // command's JSON text is handed to it as it is written (a whole list's
  // file), and the answer carries the status and headers (streamed_head())
  // with an empty body; a refusal is answered as usual.
  HttpAnswer answer_call(const RequestHead& head, const InvokeRequest& request,
                         JsonSink* stream = nullptr);
  // The status and headers of a call's answer whose text is streamed: JSON,
  // or CSV text for a command whose answer is a CSV export.
  HttpAnswer streamed_head(const RequestHead& head, const InvokeRequest& request) const;

  // The refusal of a call whose body could not be read.
  HttpAnswer answer_body_fault(const RequestHead& head, BodyFault fault) const;

 private:
  struct CallResult {
    int status = 200;
    std::string body;         // JSON text on 200, otherwise the plain text shown
    int64_t retry_after = 0;  // seconds, on 429
    uint64_t session = 0;
  };

  struct SessionLookup {
    std::optional<commands::ActingUser> user;
    uint64_t session = 0;
    SessionEnd ended = SessionEnd::kNone;  // why there is no user, if a token came
  };

  CallResult invoke(const InvokeRequest& request, const RequestHead& head, JsonSink* stream);
  CallResult sign_in(const InvokeRequest& request, const std::string& address);
  HttpAnswer answer_refusal(const RequestHead& head, CallResult answer) const;
  // The session's user, called from `address`, while its account still
  // grants what it did at sign-in; ends the session otherwise, and says
  // why. Fails with SQLite's text when the account cannot be read.
  Result<SessionLookup> session_user(std::string_view token, const std::string& address);
  bool origin_allowed(const std::string& origin) const;
  // The cross-origin headers every answer carries.
  HttpAnswer finish(const RequestHead& head, HttpAnswer answer) const;

  const LanApiOptions options_;
  // Whole lists run on threads of their own and borrow their contexts here.
  const std::unique_ptr<ContextShelf> list_contexts_;
  OwnHostNames host_names_;
  SessionStore sessions_;
  SignInThrottle throttle_;
  const std::shared_ptr<SignedInAddresses> signed_in_addresses_;
};

}  // namespace qs::network
