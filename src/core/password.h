// Password hashing: Argon2id (m=19456 KiB, t=2, p=1, 32-byte output, fresh
// 16-byte salt per hash) stored as PHC text
// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>". The cleartext is never
// stored or returned.
//
// Thread safety: both functions are safe to call from any thread; each hash
// takes about 19 MiB of memory on the calling thread.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {

// Returns the PHC text, or the hashing library's description of its fault.
Result<std::string> hash_password(std::string_view cleartext);

// Checks `cleartext` against a stored PHC text with the variant, version and
// costs written in it. Returns true when it matches, false when it does not.
// Fails with "Password hash parsing error: <fault>" when `phc` is not a PHC
// string; a PHC string the verifier refuses (unknown variant, bad costs)
// counts as no match.
Result<bool> verify_password(std::string_view cleartext, std::string_view phc);

}  // namespace qs
