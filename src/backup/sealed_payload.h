// The program's one sealed-bytes form, used for backup archives and for
// stored cloud-drive tokens:
//
//   "SDVN_ENC_V1_" (12 bytes) | nonce (12 bytes) | AES-256-GCM ciphertext | tag (16 bytes)
//
// with no associated data, so a payload is always its plaintext's length
// plus 40 bytes. The key is bound to the machine: it is derived afresh from
// the machine identifier on every call and never stored, so a payload opens
// only where the same identifier (and the same installation values) are in
// force. Payloads in memory travel in std::string; a sealed file is opened a
// piece at a time (open_sealed_file), so its size never sets the memory
// taken.
//
// Thread safety: every function keeps no state and may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backup/machine_identity.h"
#include "core/durable_file.h"
#include "core/result.h"

namespace qs::backup {

using BackupKey = std::array<uint8_t, 32>;
using Nonce = std::array<uint8_t, 12>;

inline constexpr std::string_view kSealMagic = "SDVN_ENC_V1_";
inline constexpr size_t kSealOverhead = 40;  // magic, nonce and tag

inline constexpr const char* kHeaderErrorText = "Corrupted or invalid encrypted file header";
inline constexpr const char* kAuthErrorText =
    "Decryption failed. The file authentication tag is invalid or payload is corrupted.";

// Seals `plaintext` under the machine key with a fresh nonce from the
// operating system's random source. Fails with "Encryption failure: " and
// the cause when the random source fails or the plaintext is longer than
// the cipher allows (2^36 - 32 bytes).
Result<std::string> encrypt_bytes(std::string_view plaintext);

// Takes one piece of plaintext as it is opened, or of the sealed form as it
// is made; a failure it returns ends the work with that failure.
using PlainTaker = std::function<Status(std::string_view plain)>;

// Seals the whole of `file` (read at its places, from its start to the size
// it has now) as encrypt_bytes does, handing the sealed form to `take` in
// order a piece of at most 1 MiB at a time, so the file's size never sets
// the memory taken. Fails as encrypt_bytes does, with the operating
// system's text when the file cannot be read, "Encryption failure: the file
// was cut short while it was sealed", or what `take` returned.
Status seal_file(const RegularFile& file, const PlainTaker& take);

// Opens a payload under the machine key. Input that does not start with the
// magic (including anything shorter than 12 bytes) comes back unchanged, so
// callers pass sealed and plain data through one call. Fails with
// kHeaderErrorText when the magic is followed by fewer than 28 bytes, and
// with kAuthErrorText when the tag does not match (other machine, other
// installation values, altered or cut payload).
Result<std::string> decrypt_bytes(std::string_view input);

// Opens the sealed file `file` (the whole of it, read at its places whatever
// the descriptor's position) under the machine key, handing its plaintext to
// `take` a piece of at most 1 MiB at a time. The pieces are authenticated
// only at the end: a caller that keeps them (writes them to a file) throws
// them away when this fails. Fails with kHeaderErrorText for a file that
// does not start with the magic or is shorter than 40 bytes, kAuthErrorText
// as decrypt_bytes does (and for a file cut short while it is read), the
// operating system's text when it cannot be read, or what `take` returned.
Status open_sealed_file(const RegularFile& file, const PlainTaker& take);

// The 32-byte key: the machine identifier built with the installation's
// salt, or the installation's fallback text when the identifier cannot be
// built, folded by fold_key_text. Never fails.
BackupKey derive_machine_key();

// XORs each byte of `source` into key byte i mod 32, then adds k times
// `multiplier` to key byte k (mod 256).
BackupKey fold_key_text(std::string_view source, uint8_t multiplier);

// The two halves of the form under a given key and nonce; encrypt_bytes and
// decrypt_bytes are these with the machine key and a random nonce.
Result<std::string> seal_with_key(const BackupKey& key, const Nonce& nonce,
                                  std::string_view plaintext);
Result<std::string> open_with_key(const BackupKey& key, std::string_view input);

}  // namespace qs::backup
