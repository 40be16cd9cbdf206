/*
 * Makes a key from random bytes written as Z85 text, and compares keys without stopping at the
 * first difference.
 */
#include "app/invoke_key.h"

#include <openssl/crypto.h>

#include <cassert>
#include <cstdint>

#include "core/random_source.h"

namespace qs::app {

std::string z85_encode(std::string_view bytes) {
  assert(bytes.size() % 4 == 0);
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k) value = (value << 8) | static_cast<unsigned char>(bytes[i + k]);
    char group[5];
    // Remainders come lowest digit first, so the group is filled from its end: bytes 0, 0, 0, 86
    // give 86 = 1 * 85 + 1, written "00011".
    for (int k = 4; k >= 0; --k) {
      group[k] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

Result<std::string> make_invoke_key() {
  QS_ASSIGN_OR_RETURN(const std::string bytes, random_bytes(16));
  return z85_encode(bytes);
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
  // The lengths must agree first, since CRYPTO_memcmp reads the same count from both texts.
  return expected.size() == given.size() &&
         CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace qs::app
