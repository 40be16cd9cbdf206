// Password hashing: Argon2id (m=19456 KiB, t=2, p=1, 32-byte output, fresh
// 16-byte salt per hash) stored as PHC text
// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>". The cleartext is never
// stored or returned.
//
// A stored hash is run only when it asks at most four times the program's own
// memory, passes and lanes (kMaxStoredHashCosts): a hash from a restored
// file or another program cannot make a sign-in take tens of seconds.
//
// Thread safety: every function is safe to call from any thread; each hash
// takes about 19 MiB of memory on the calling thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {

// The costs a stored Argon2 hash may ask for.
struct HashCosts {
  uint32_t memory_kib;
  uint32_t passes;
  uint32_t lanes;
};
inline constexpr HashCosts kMaxStoredHashCosts{4 * 19456, 4 * 2, 4 * 1};

// Returns the PHC text, or the hashing library's description of its fault.
Result<std::string> hash_password(std::string_view cleartext);

// Checks `cleartext` against a stored PHC text with the variant, version and
// costs written in it. Returns true when it matches, false when it does not.
// Fails with "Password hash parsing error: <fault>" when `phc` is not a PHC
// string; a PHC string the verifier refuses (unknown variant, bad costs)
// counts as no match, and so does one that check_password_hash refuses: its
// cost is never paid.
Result<bool> verify_password(std::string_view cleartext, std::string_view phc);

// Succeeds when `phc` is an Argon2 hash (argon2id, argon2i or argon2d, version
// 16 or 19) that the Argon2 library reads as it stands and whose costs are
// within kMaxStoredHashCosts. Fails with the fault, in words: "Password hash
// parsing error: <fault>" for text that is not PHC, "not an Argon2 hash this
// program can read", or "costs more than this program allows (m=…, t=…,
// p=…)". Reads the text only; nothing is hashed.
Status check_password_hash(std::string_view phc);

}  // namespace qs
