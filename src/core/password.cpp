/*
 * Hashes passwords with Argon2id and checks cleartext against stored hashes. Hashing draws a fresh
 * salt, then lets the library build the PHC text. Both functions that take a stored text first
 * test its general shape, then parse it with helpers that consume the front of one view, piece by
 * piece. The library is asked to verify a stored hash only after that parse has bounded its costs,
 * so this order must stay.
 */
#include "core/password.h"

#include <argon2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/random_source.h"

namespace qs {
namespace {

// kMaxStoredHashCosts in the header repeats these three costs as literals. Raising one here past
// its limit there would make verify_password answer false for the program's own new hashes.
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
  // Starts after the leading '$': "$argon2id$v=19$m=19456,t=2,p=1$salt$hash" gives five fields,
  // and the same text without the version gives four.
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
    return std::all_of(s.begin(), s.end(), is_base64_symbol);
  };
  // Counted from the end, because the optional version field shifts the salt's index from the
  // front.
  if (!is_b64(fields[fields.size() - 2])) return "salt is not Base64";
  if (!is_b64(fields.back())) return "hash is not Base64";
  return {};
}

// The Argon2 library's least salt and output, in bytes.
constexpr size_t kMinSaltLen = 8;
constexpr size_t kMinHashLen = 4;

// Consumes the literal only on a match; a failed try leaves the text as it was, so callers can
// test alternatives in turn.
bool take(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) return false;
  text.remove_prefix(literal.size());
  return true;
}

// A decimal as the Argon2 library reads one: at least one digit, no sign,
// at most 2^32 - 1.
std::optional<uint32_t> take_decimal(std::string_view& text) {
  uint64_t value = 0;
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<uint64_t>(text[digits] - '0');
    // Tested after each digit, so the value is below 2^32 before the next multiplication and the
    // 64-bit sum cannot wrap.
    if (value > UINT32_MAX) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<uint32_t>(value);
}

// The bytes of an unpadded Base64 field up to the next '$' (or the end), as
// the Argon2 library decodes it.
std::optional<size_t> take_base64(std::string_view& text) {
  // Without a '$' the whole rest is the field. A 22-character salt field yields 16, its length in
  // bytes.
  const std::string_view field = text.substr(0, text.find('$'));
  const Result<std::string> bytes = decode_base64_unpadded(field);
  if (!bytes.ok()) return std::nullopt;
  text.remove_prefix(field.size());
  return bytes->size();
}

// The Argon2 variant of a PHC text the library reads as it stands
// ("$<variant>[$v=<16|19>]$m=<m>,t=<t>,p=<p>$<salt>$<hash>", with costs it
// accepts) and whose costs are within kMaxStoredHashCosts.
Result<argon2_type> readable_argon2(std::string_view phc) {
  const Error unreadable{"not an Argon2 hash this program can read"};
  argon2_type type;
  // Each literal ends in '$', so "$argon2i$" cannot match an argon2id text.
  if (take(phc, "$argon2id$")) {
    type = Argon2_id;
  } else if (take(phc, "$argon2i$")) {
    type = Argon2_i;
  } else if (take(phc, "$argon2d$")) {
    type = Argon2_d;
  } else {
    return unreadable;
  }
  if (take(phc, "v=")) {
    const auto version = take_decimal(phc);
    if (!version || (*version != ARGON2_VERSION_10 && *version != ARGON2_VERSION_13) ||
        !take(phc, "$")) {
      return unreadable;
    }
  }
  std::optional<uint32_t> memory, passes, lanes;
  // Short-circuit evaluation consumes the parts strictly in the order m, t, p; another order or an
  // extra parameter is refused.
  if (!take(phc, "m=") || !(memory = take_decimal(phc)) || !take(phc, ",t=") ||
      !(passes = take_decimal(phc)) || !take(phc, ",p=") || !(lanes = take_decimal(phc)) ||
      !take(phc, "$")) {
    return unreadable;
  }
  const auto salt = take_base64(phc);
  if (!salt || *salt < kMinSaltLen || !take(phc, "$")) return unreadable;
  const auto hash = take_base64(phc);
  if (!hash || *hash < kMinHashLen || !phc.empty()) return unreadable;
  // Two blocks of 1 KiB at each of four sync points make 8 KiB per lane the least memory: p=4
  // needs at least m=32.
  if (*passes < ARGON2_MIN_TIME || *lanes < ARGON2_MIN_LANES || *lanes > ARGON2_MAX_LANES ||
      *memory < ARGON2_MIN_MEMORY || *memory < 2 * ARGON2_SYNC_POINTS * uint64_t{*lanes}) {
    return unreadable;
  }
  // The limits are inclusive: m=77824, t=8, p=4 still passes, and m=77825 is refused.
  if (*memory > kMaxStoredHashCosts.memory_kib || *passes > kMaxStoredHashCosts.passes ||
      *lanes > kMaxStoredHashCosts.lanes) {
    return Error{"costs more than this program allows (m=" + std::to_string(*memory) +
                 ", t=" + std::to_string(*passes) + ", p=" + std::to_string(*lanes) + ")"};
  }
  return type;
}

}  // namespace

Result<std::string> hash_password(std::string_view cleartext) {
  std::array<uint8_t, kSaltLen> salt{};
  if (!fill_random(salt)) {
    return Error{"random source failed"};
  }
  const size_t encoded_len =
      argon2_encodedlen(kPasses, kMemoryKiB, kLanes, kSaltLen, kHashLen, Argon2_id);
  std::string encoded(encoded_len, '\0');
  const int rc =
      argon2id_hash_encoded(kPasses, kMemoryKiB, kLanes, cleartext.data(), cleartext.size(),
                            salt.data(), salt.size(), kHashLen, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) return Error{argon2_error_message(rc)};
  // The encoded length counts the library's closing NUL, which the returned text must not carry.
  encoded.resize(encoded.find('\0'));
  return encoded;
}

Result<bool> verify_password(std::string_view cleartext, std::string_view phc) {
  if (const std::string fault = phc_fault(phc); !fault.empty()) {
    return Error{"Password hash parsing error: " + fault};
  }
  const Result<argon2_type> type = readable_argon2(phc);
  if (!type.ok()) return false;
  // argon2_verify expects a NUL-terminated string, which a view does not promise.
  const std::string encoded(phc);
  // A mismatch and a library error both become false here; the error result is kept for malformed
  // PHC text.
  return argon2_verify(encoded.c_str(), cleartext.data(), cleartext.size(), *type) == ARGON2_OK;
}

Status check_password_hash(std::string_view phc) {
  if (const std::string fault = phc_fault(phc); !fault.empty()) {
    return Error{"Password hash parsing error: " + fault};
  }
  // Uses the same parse as verify_password but passes the refusal's text on, where that function
  // answers false.
  QS_TRY(readable_argon2(phc));
  return Status::Ok();
}

}  // namespace qs
