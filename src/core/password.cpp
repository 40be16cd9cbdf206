#include "core/password.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qs {
namespace {

constexpr uint32_t kMemoryKiB = 19456;
constexpr uint32_t kPasses = 2;
constexpr uint32_t kLanes = 1;
constexpr size_t kHashLen = 32;
constexpr size_t kSaltLen = 16;

// A PHC string is "$<id>$[v=<n>$]<params>$<salt>$<hash>" with non-empty
// fields of the PHC character set. Returns the fault, or empty when the
// shape is right.
std::string phc_fault(std::string_view phc) {
  if (phc.empty() || phc.front() != '$') return "missing leading '$'";
  std::vector<std::string_view> fields;
  size_t start = 1;
  while (true) {
    const size_t next = phc.find('$', start);
    fields.push_back(phc.substr(start, next == std::string_view::npos ? next : next - start));
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  if (fields.size() < 4 || fields.size() > 5) return "wrong number of '$'-separated fields";
  for (const auto f : fields) {
    if (f.empty()) return "empty field";
  }
  for (const char c : fields[0]) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      return "invalid algorithm identifier";
    }
  }
  auto is_b64 = [](std::string_view s) {
    for (const char c : s) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '+' || c == '/')) {
        return false;
      }
    }
    return true;
  };
  if (!is_b64(fields[fields.size() - 2])) return "salt is not Base64";
  if (!is_b64(fields.back())) return "hash is not Base64";
  return {};
}

}  // namespace

Result<std::string> hash_password(std::string_view cleartext) {
  std::array<uint8_t, kSaltLen> salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    return Error{"random source failed"};
  }
  const size_t encoded_len =
      argon2_encodedlen(kPasses, kMemoryKiB, kLanes, kSaltLen, kHashLen, Argon2_id);
  std::string encoded(encoded_len, '\0');
  const int rc =
      argon2id_hash_encoded(kPasses, kMemoryKiB, kLanes, cleartext.data(), cleartext.size(),
                            salt.data(), salt.size(), kHashLen, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) return Error{argon2_error_message(rc)};
  encoded.resize(encoded.find('\0'));
  return encoded;
}

Result<bool> verify_password(std::string_view cleartext, std::string_view phc) {
  if (const std::string fault = phc_fault(phc); !fault.empty()) {
    return Error{"Password hash parsing error: " + fault};
  }
  argon2_type type;
  if (phc.starts_with("$argon2id$")) {
    type = Argon2_id;
  } else if (phc.starts_with("$argon2i$")) {
    type = Argon2_i;
  } else if (phc.starts_with("$argon2d$")) {
    type = Argon2_d;
  } else {
    return false;
  }
  const std::string encoded(phc);
  return argon2_verify(encoded.c_str(), cleartext.data(), cleartext.size(), type) == ARGON2_OK;
}

}  // namespace qs
