// The LAN server's sign-in sessions. A network `login` that succeeds opens
// one and hands its token to the client, which sends it back as
// "Authorization: Bearer <token>" on every later call; the acting user and
// role of those calls come from the session, never from their arguments.
//
// Tokens are 32 bytes written as base64url: 3 bytes that name the store
// (one run of the server), then 29 random ones (OpenSSL's RAND_bytes). The
// names of the earlier runs of the program's server are kept (ServerRuns),
// so that a token of an earlier run can be told from one that never was.
// Only their SHA-256 digests are kept, compared in constant time; a token
// is never logged. A session is valid only from the address that opened
// it: a token seen on the wire is of no use elsewhere, and another
// computer signs in itself. A session that ended for a reason its user should hear
// (its account changed, a restore) is remembered with that reason for a
// while, so that the terminal's next call is told why. A session ends on sign-out, after
// `idle_limit` without a call, when its account no longer grants what it granted at sign-in (the
// server checks that on every call), and with the store (the server's
// stop). Each account keeps at most `max_per_user` sessions: beyond that its
// own longest idle session ends, so that signing in again and again cannot
// end anyone else's.
//
// Thread safety: every member may be called from several threads at once.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "commands/invoke.h"
#include "core/result.h"
#include "network/account_state.h"

namespace qs::network {

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Who a session acts for, the account as it read at sign-in, and where.
struct SessionUser {
  commands::ActingUser user;
  AccountState account;
  std::string address;  // the address that signed in
  uint64_t id = 0;      // SessionStore::id_of its token
};

// The names of the runs of the program's LAN server, each run's store
// adding its own: a token named after one of them was issued by this
// program. At most kMaxRuns are kept, the oldest going first.
class ServerRuns {
 public:
  static constexpr std::size_t kMaxRuns = 1024;
  void add(std::string name);
  bool contains(std::string_view name) const;

 private:
  mutable std::mutex mu_;
  std::deque<std::string> names_;
};

class SessionStore {
 public:
  // Sessions one account may hold: a counter or two per shop computer,
  // each signing in anew now and then.
  static constexpr std::size_t kMaxPerUser = 32;

  // `now` replaces the steady clock in tests; `runs`: the earlier runs'
  // names, to which this store adds its own (null: none kept).
  explicit SessionStore(std::chrono::seconds idle_limit, SteadyNow now = {},
                        std::size_t max_per_user = kMaxPerUser,
                        std::shared_ptr<ServerRuns> runs = nullptr);

  // Opens a session for `user` from `user.address`, ending the longest idle
  // session of the same account when it already holds `max_per_user`;
  // returns the token, or the error text when the system's random source
  // fails. The session's id is set here.
  Result<std::string> open(SessionUser user);
  // The number that names the session of `token` (SessionUser::id) without
  // telling its token: the first eight bytes of its digest.
  static uint64_t id_of(std::string_view token);

  // Reasons remembered for sessions that ended.
  static constexpr std::size_t kMaxEndedKept = 4096;

  // The user of a live session called from `address`, marking it used;
  // nothing when the token is unknown, ended or idle too long (the session
  // then ends) or comes from another address (the session goes on), and
  // then `why_not` (when given) says which: kServerRestarted for a token of
  // an earlier run, the reason given to end() for one ended that way,
  // kOtherAddress for another address, kEnded otherwise (kNone for an empty
  // token).
  std::optional<SessionUser> find(std::string_view token, std::string_view address,
                                  SessionEnd* why_not = nullptr);

  // The user of the live session of `token` opened from `address`, as
  // find() gives it, without marking it used or ending it: who a call is
  // from before it runs (the call itself checks its session with find()).
  std::optional<SessionUser> peek(std::string_view token, std::string_view address);

  // Ends the session of `token`, if any (sign-out).
  void close(std::string_view token);
  // Ends the session of `token` and remembers `why` for its later calls.
  void end(std::string_view token, SessionEnd why);

  std::size_t size() const;

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Session {
    Digest digest{};
    SessionUser user;
    std::chrono::steady_clock::time_point last_used;
  };

  using Sessions = std::multimap<uint64_t, Session>;

  static Digest digest_of(std::string_view token);
  // The session whose digest is `digest`, or sessions_.end().
  Sessions::iterator matching_locked(const Digest& digest);
  std::chrono::steady_clock::time_point now() const;
  void drop_idle_locked(std::chrono::steady_clock::time_point now);

  // Whether `token` begins with this store's name.
  bool issued_here(std::string_view token) const;
  // Whether `token` has the form of a token of an earlier run.
  bool issued_before(std::string_view token) const;

  const std::chrono::seconds idle_limit_;
  const SteadyNow now_;
  const std::size_t max_per_user_;
  const std::shared_ptr<ServerRuns> runs_;
  mutable std::mutex mu_;
  // Keyed by the digest's first eight bytes; the whole digest is compared
  // in constant time on a match.
  Sessions sessions_;
  // This store's name: the first four characters of each of its tokens.
  std::string run_prefix_;
  // Digests of sessions ended by end(), with the reason, oldest first.
  std::map<Digest, SessionEnd> ended_;
  std::deque<Digest> ended_order_;
};

// The token of an "Authorization: Bearer <token>" header value, or empty.
std::string_view bearer_token(std::string_view authorization);

}  // namespace qs::network
