// Base64 (RFC 4648): the standard alphabet with "=" padding for stored and
// transferred bytes, and the URL-safe alphabet without padding for values
// placed in web addresses.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {

// Standard alphabet, padded with "=".
std::string encode_base64(std::string_view bytes);

// URL-safe alphabet ("-" and "_"), no padding.
std::string encode_base64url(std::string_view bytes);

// Canonical standard Base64 ("=" padding required, no white space, unused
// bits of the last symbol zero). The error names the offending symbol,
// length or padding: "Invalid symbol 10, offset 4.", "Invalid input length:
// 5", "Invalid last symbol 66, offset 1.", "Invalid padding".
Result<std::string> decode_base64_strict(std::string_view text);

// Canonical standard Base64 without padding, as PHC password hashes hold
// their salt and hash: no "=", never a length of 1 mod 4, unused bits of the
// last symbol zero. Errors as decode_base64_strict's.
Result<std::string> decode_base64_unpadded(std::string_view text);

// Whether `c` is a symbol of the standard alphabet ("=" is not).
bool is_base64_symbol(char c);

}  // namespace qs
