/*
 * Draws bytes from OpenSSL's generator. Two functions report its failure to the caller; the one
 * for names falls back to process id, clock and a counter.
 */
#include "core/random_source.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace qs {

bool fill_random(std::span<unsigned char> bytes) {
  return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

Result<std::string> random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (!fill_random({reinterpret_cast<unsigned char*>(bytes.data()), count})) {
    return Error{"The system's random source failed"};
  }
  return bytes;
}

uint64_t random_name_bits() {
  uint64_t value = 0;
  if (fill_random({reinterpret_cast<unsigned char*>(&value), sizeof value})) return value;
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  // The odd multiplier gives each count its own value, so two calls in one clock tick still
  // differ.
  return (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(now) ^
         (++counter * 0x9E3779B97F4A7C15ull);
}

}  // namespace qs
