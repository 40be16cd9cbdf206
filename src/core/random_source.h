// The program's one random source: the system's cryptographic generator
// through OpenSSL (RAND_bytes). Secrets, salts, nonces and the names of
// passing files all draw from it.
//
// Thread safety: safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/result.h"

namespace qs {

// Fills `bytes` from the random source. False when the source failed:
// `bytes` are then not random and must not be used.
[[nodiscard]] bool fill_random(std::span<unsigned char> bytes);

// `count` random bytes, or "The system's random source failed".
Result<std::string> random_bytes(std::size_t count);

// 64 random bits for the name of a passing file. Without the random source
// the bits still differ within the process and across processes: a name
// needs to be unlikely to be taken, not secret.
uint64_t random_name_bits();

}  // namespace qs
