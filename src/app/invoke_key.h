// The per-run key that every call from the page must carry: 16 random bytes
// made fresh at each start, written as 20 characters of Z85.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace qs::app {

// Z85 text of `bytes`; the length must be a multiple of 4 (asserted in
// debug builds).
std::string z85_encode(std::string_view bytes);

// A fresh key from the system's random source. Fails only when that source
// cannot deliver.
Result<std::string> make_invoke_key();

// Compares in time independent of where the texts differ.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace qs::app
