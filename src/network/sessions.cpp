/*
 * Issues, looks up and ends sign-in tokens. open() makes a token whose first four characters name
 * the store and files the session under the token's digest. find() and peek() check that name
 * first, then hash the token and search by digest. find() also asks for a remembered reason before
 * it looks among the live sessions, and moves last_used, which idle expiry and the limit per
 * account both read. Tokens are hashed and the clock is read before mu_ is taken; the helpers
 * ending in _locked need the caller to hold it.
 */
#include "network/sessions.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/base64.h"
#include "core/random_source.h"

namespace qs::network {
namespace {

constexpr std::size_t kTokenBytes = 32;
// Three bytes are four base64 characters exactly.
constexpr std::size_t kRunBytes = 3;
constexpr std::size_t kRunChars = 4;
// 32 bytes in base64url without padding.
constexpr std::size_t kTokenChars = 43;

// Base64url without padding: safe in a header and in browser storage as is.
template <std::size_t N>
std::string base64url(const std::array<unsigned char, N>& bytes) {
  return encode_base64url({reinterpret_cast<const char*>(bytes.data()), N});
}

uint64_t prefix_of(const std::array<unsigned char, 32>& digest) {
  uint64_t prefix = 0;
  // Copies in the machine's own byte order, so the number suits a key in memory and may differ on
  // another kind of machine.
  std::memcpy(&prefix, digest.data(), sizeof prefix);
  return prefix;
}

}  // namespace

void ServerRuns::add(std::string name) {
  const std::lock_guard<std::mutex> lock(mu_);
  names_.push_back(std::move(name));
  if (names_.size() > kMaxRuns) names_.pop_front();
}

bool ServerRuns::contains(std::string_view name) const {
  const std::lock_guard<std::mutex> lock(mu_);
  return std::ranges::find(names_, name) != names_.end();
}

SessionStore::SessionStore(std::chrono::seconds idle_limit, SteadyNow now, std::size_t max_per_user,
                           std::shared_ptr<ServerRuns> runs)
    : idle_limit_(idle_limit),
      now_(std::move(now)),
      max_per_user_(max_per_user),
      runs_(std::move(runs)) {
  std::array<unsigned char, kRunBytes> run{};
  // Without the random source every token would fail anyway; the name then
  // only tells runs apart less well.
  if (!fill_random(run)) run = {};
  run_prefix_ = base64url(run);
  if (runs_) runs_->add(run_prefix_);
}

bool SessionStore::issued_here(std::string_view token) const {
  // 32 bytes are 256 bits, at 6 bits a character 43 characters. A match only lets the token
  // through to the digest search.
  return token.size() == kTokenChars && token.substr(0, kRunChars) == run_prefix_;
}

bool SessionStore::issued_before(std::string_view token) const {
  // The store adds its own name to runs_ as well, so this holds for its own tokens too; find()
  // therefore asks issued_here() first.
  return token.size() == kTokenChars && runs_ && runs_->contains(token.substr(0, kRunChars));
}

uint64_t SessionStore::id_of(std::string_view token) { return prefix_of(digest_of(token)); }

SessionStore::Digest SessionStore::digest_of(std::string_view token) {
  Digest digest{};
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
  return digest;
}

std::chrono::steady_clock::time_point SessionStore::now() const {
  return now_ ? now_() : std::chrono::steady_clock::now();
}

Result<std::string> SessionStore::open(SessionUser user) {
  std::array<unsigned char, kTokenBytes> raw{};
  // The first 3 bytes stay zero because their 4 characters are replaced below; the 29 random bytes
  // fill the other 39.
  if (!fill_random(std::span(raw).subspan(kRunBytes))) {
    return Error{"Cannot start a session: the system's random source failed"};
  }
  std::string token = base64url(raw);
  // A plain memset of a buffer that is not read again may be optimised away; this call is not.
  OPENSSL_cleanse(raw.data(), raw.size());
  token.replace(0, kRunChars, run_prefix_);
  const auto at = now();
  // Set before `user` is moved into the session; from there on the account is read from `session`.
  user.id = id_of(token);
  Session session{digest_of(token), std::move(user), at};
  const std::lock_guard<std::mutex> lock(mu_);
  // Expired sessions go first, so that they do not count towards the account's limit.
  drop_idle_locked(at);
  const int64_t id = session.user.user.id;
  auto same_account = [id](const auto& entry) { return entry.second.user.user.id == id; };
  // With a limit of 32 and 32 held, one goes and the new one makes 32 again.
  if (static_cast<std::size_t>(std::ranges::count_if(sessions_, same_account)) >= max_per_user_) {
    auto oldest = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
      if (same_account(*it) &&
          (oldest == sessions_.end() || it->second.last_used < oldest->second.last_used)) {
        oldest = it;
      }
    }
    sessions_.erase(oldest);
  }
  // The key is computed before emplace() builds the entry, so the digest is read before the
  // session is moved.
  sessions_.emplace(prefix_of(session.digest), std::move(session));
  return token;
}

std::optional<SessionUser> SessionStore::find(std::string_view token, std::string_view address,
                                              SessionEnd* why_not) {
  SessionEnd ignored;
  SessionEnd& why = why_not != nullptr ? *why_not : ignored;
  why = SessionEnd::kNone;
  if (token.empty()) return std::nullopt;
  // The answer for each later return that sets no narrower reason. It also stays set on success,
  // so `why_not` means something only when nothing is returned.
  why = SessionEnd::kEnded;
  if (!issued_here(token)) {
    if (issued_before(token)) why = SessionEnd::kServerRestarted;
    return std::nullopt;
  }
  const Digest digest = digest_of(token);
  const auto at = now();
  const std::lock_guard<std::mutex> lock(mu_);
  if (auto it = ended_.find(digest); it != ended_.end()) {
    why = it->second;
    return std::nullopt;
  }
  const auto it = matching_locked(digest);
  if (it == sessions_.end()) return std::nullopt;
  Session& s = it->second;
  // A call at exactly the limit still counts as in time. The limit comes before the address, so an
  // idle session ends whoever calls.
  if (at - s.last_used > idle_limit_) {
    sessions_.erase(it);
    return std::nullopt;
  }
  // last_used stays as it is, so calls from elsewhere cannot keep the session alive.
  if (s.user.address != address) {
    why = SessionEnd::kOtherAddress;
    return std::nullopt;
  }
  s.last_used = at;
  return s.user;
}

// last_used is neither read nor changed here; find() and open() apply the idle limit.
std::optional<SessionUser> SessionStore::peek(std::string_view token, std::string_view address) {
  if (!issued_here(token)) return std::nullopt;
  const Digest digest = digest_of(token);
  const std::lock_guard<std::mutex> lock(mu_);
  const auto it = matching_locked(digest);
  if (it == sessions_.end() || it->second.user.address != address) return std::nullopt;
  return it->second.user;
}

SessionStore::Sessions::iterator SessionStore::matching_locked(const Digest& digest) {
  // Different digests may share their first eight bytes, so each entry under the key is compared
  // in full.
  auto [first, last] = sessions_.equal_range(prefix_of(digest));
  for (auto it = first; it != last; ++it) {
    if (CRYPTO_memcmp(it->second.digest.data(), digest.data(), digest.size()) == 0) return it;
  }
  return sessions_.end();
}

void SessionStore::close(std::string_view token) {
  if (token.empty()) return;
  const Digest digest = digest_of(token);
  const std::lock_guard<std::mutex> lock(mu_);
  if (const auto it = matching_locked(digest); it != sessions_.end()) sessions_.erase(it);
}

void SessionStore::end(std::string_view token, SessionEnd why) {
  if (token.empty()) return;
  // close() locks mu_ itself and a std::mutex cannot be locked twice by one thread, so this comes
  // before the lock below.
  close(token);
  const Digest digest = digest_of(token);
  const std::lock_guard<std::mutex> lock(mu_);
  // The first reason stays. Returning here also keeps a digest from entering ended_order_ twice,
  // so the map and the queue hold the same digests.
  if (!ended_.emplace(digest, why).second) return;
  ended_order_.push_back(digest);
  if (ended_order_.size() > kMaxEndedKept) {
    // The front of the queue is the key to erase, so it is popped only afterwards.
    ended_.erase(ended_order_.front());
    ended_order_.pop_front();
  }
}

std::size_t SessionStore::size() const {
  const std::lock_guard<std::mutex> lock(mu_);
  return sessions_.size();
}

void SessionStore::drop_idle_locked(std::chrono::steady_clock::time_point at) {
  std::erase_if(sessions_,
                [&](const auto& entry) { return at - entry.second.last_used > idle_limit_; });
}

// The result points into `authorization` and is valid only as long as that text is.
std::string_view bearer_token(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() <= kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    // The scheme name is case-insensitive.
    if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
        std::tolower(static_cast<unsigned char>(kScheme[i]))) {
      return {};
    }
  }
  // "Bearer   abc " gives "abc"; nothing but spaces gives an empty token, which find() answers
  // with kNone.
  std::string_view token = authorization.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  return token;
}

}  // namespace qs::network
