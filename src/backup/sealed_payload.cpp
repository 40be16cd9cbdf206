#include "backup/sealed_payload.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/install_values.h"
#include "core/random_source.h"

namespace qs::backup {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

constexpr size_t kNonceOffset = kSealMagic.size();
constexpr size_t kCipherOffset = kNonceOffset + sizeof(Nonce);
constexpr size_t kTagSize = 16;
// GCM's counter allows 2^32 - 2 blocks of 16 bytes per nonce.
constexpr uint64_t kMaxPlaintext = (uint64_t{1} << 36) - 32;
// Sealed and opened a piece at a time, so that a file's size never sets the
// memory taken.
constexpr size_t kPiece = size_t{1} << 20;

std::string openssl_error_text() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown cipher error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

Error encryption_failure(std::string cause) { return Error{"Encryption failure: " + cause}; }

constexpr const char* kFileCutShortText =
    "Encryption failure: the file was cut short while it was sealed";

const auto* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Reads `size` bytes of the plaintext or ciphertext from `at` (counted
// from its start) into `to`.
using PieceReader = std::function<Status(uint64_t at, size_t size, unsigned char* to)>;

// Runs the `size` bytes `read` gives through `ctx`, set up to seal or to
// open, a piece at a time, handing each piece it makes to `take`. A piece
// the cipher refuses fails with `refused()`.
Status cipher_pieces(EVP_CIPHER_CTX* ctx, uint64_t size, const PieceReader& read,
                     const PlainTaker& take, Error (*refused)()) {
  const size_t buffer = static_cast<size_t>(std::min<uint64_t>(kPiece, size));
  const std::unique_ptr<unsigned char[]> in(new unsigned char[buffer + 1]);
  const std::unique_ptr<unsigned char[]> out(new unsigned char[buffer + 1]);
  for (uint64_t done = 0; done < size;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer, size - done));
    QS_TRY(read(done, piece, in.get()));
    int written = 0;
    if (EVP_CipherUpdate(ctx, out.get(), &written, in.get(), static_cast<int>(piece)) != 1 ||
        written != static_cast<int>(piece)) {
      return refused();
    }
    QS_TRY(take(std::string_view(reinterpret_cast<const char*>(out.get()), piece)));
    done += piece;
  }
  return Status::Ok();
}

// Seals the `plain_size` bytes `read` gives under `key` and `nonce`, handing
// the sealed form to `take` in order: the magic and the nonce, the
// ciphertext a piece at a time, the tag.
Status seal_pieces(const BackupKey& key, const Nonce& nonce, uint64_t plain_size,
                   const PieceReader& read, const PlainTaker& take) {
  if (plain_size > kMaxPlaintext) {
    return encryption_failure("plaintext exceeds the cipher's limit of 2^36 - 32 bytes");
  }
  std::array<unsigned char, kCipherOffset> head{};
  std::copy(kSealMagic.begin(), kSealMagic.end(), head.begin());
  std::copy(nonce.begin(), nonce.end(), head.begin() + kNonceOffset);
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
    return encryption_failure(openssl_error_text());
  }
  QS_TRY(take(std::string_view(reinterpret_cast<const char*>(head.data()), head.size())));
  QS_TRY(cipher_pieces(ctx.get(), plain_size, read, take,
                       [] { return encryption_failure(openssl_error_text()); }));
  // GCM holds nothing back: its final step only makes the tag.
  std::array<unsigned char, kTagSize> tag{};
  int final_length = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), tag.data(), &final_length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1) {
    return encryption_failure(openssl_error_text());
  }
  return take(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
}

// Reads `count` bytes of `file` at `at` into `to`; a file cut short since
// it was measured fails with `cut_short`.
Status read_file_at(const RegularFile& file, uint64_t at, size_t count, unsigned char* to,
                    const char* cut_short) {
  for (size_t got = 0; got < count;) {
    const ssize_t n = ::pread(file.fd.get(), to + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{std::strerror(errno)};
    if (n == 0) return Error{cut_short};
    got += static_cast<size_t>(n);
  }
  return Status::Ok();
}

}  // namespace

BackupKey fold_key_text(std::string_view source, uint8_t multiplier) {
  BackupKey key{};
  for (size_t i = 0; i < source.size(); ++i) key[i % key.size()] ^= static_cast<uint8_t>(source[i]);
  for (size_t k = 0; k < key.size(); ++k) key[k] = static_cast<uint8_t>(key[k] + k * multiplier);
  return key;
}

BackupKey derive_machine_key() {
  const InstallValues& values = install_values();
  const Result<MachineComponents> components = machine_identity_source().read_components();
  const std::string source = components.ok()
                                 ? machine_identifier(*components, values.machine_id_salt)
                                 : values.backup_key_fallback_text;
  return fold_key_text(source, values.backup_key_position_multiplier);
}

Result<std::string> seal_with_key(const BackupKey& key, const Nonce& nonce,
                                  std::string_view plaintext) {
  std::string out;
  if (plaintext.size() <= kMaxPlaintext) out.reserve(plaintext.size() + kSealOverhead);
  QS_TRY(seal_pieces(
      key, nonce, plaintext.size(),
      [&](uint64_t at, size_t size, unsigned char* to) {
        std::copy_n(bytes(plaintext) + at, size, to);
        return Status::Ok();
      },
      [&](std::string_view sealed) {
        out += sealed;
        return Status::Ok();
      }));
  return out;
}

Result<std::string> encrypt_bytes(std::string_view plaintext) {
  Nonce nonce;
  if (!fill_random(nonce)) {
    return encryption_failure("no random nonce: " + openssl_error_text());
  }
  return seal_with_key(derive_machine_key(), nonce, plaintext);
}

Status seal_file(const RegularFile& file, const PlainTaker& take) {
  struct stat st {};
  if (::fstat(file.fd.get(), &st) != 0) return Error{std::strerror(errno)};
  Nonce nonce;
  if (!fill_random(nonce)) {
    return encryption_failure("no random nonce: " + openssl_error_text());
  }
  return seal_pieces(
      derive_machine_key(), nonce, static_cast<uint64_t>(st.st_size),
      [&](uint64_t at, size_t count, unsigned char* to) {
        return read_file_at(file, at, count, to, kFileCutShortText);
      },
      take);
}

namespace {

// Opens `cipher_size` bytes of ciphertext under `key` and `nonce` a piece at
// a time, handing each piece of plaintext to `take`, then checks `tag`.
Status open_pieces(const BackupKey& key, const unsigned char* nonce, uint64_t cipher_size,
                   const unsigned char* tag, const PieceReader& read, const PlainTaker& take) {
  if (cipher_size > kMaxPlaintext) return Error{kAuthErrorText};
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) {
    ERR_clear_error();
    return Error{kAuthErrorText};
  }
  QS_TRY(cipher_pieces(ctx.get(), cipher_size, read, take, [] {
    ERR_clear_error();
    return Error{kAuthErrorText};
  }));
  std::array<unsigned char, kTagSize> expected{};
  std::copy(tag, tag + kTagSize, expected.begin());
  // GCM holds nothing back: its final step only checks the tag, which
  // OpenSSL compares in constant time.
  std::array<unsigned char, kTagSize> none{};
  int final_length = 0;
  const bool opened =
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expected.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), none.data(), &final_length) == 1;
  ERR_clear_error();
  if (!opened) return Error{kAuthErrorText};
  return Status::Ok();
}

}  // namespace

Result<std::string> open_with_key(const BackupKey& key, std::string_view input) {
  if (input.empty()) return std::string();
  if (input.size() < kSealMagic.size() || input.substr(0, kSealMagic.size()) != kSealMagic) {
    return std::string(input);
  }
  if (input.size() < kSealOverhead) return Error{kHeaderErrorText};
  const size_t cipher_size = input.size() - kSealOverhead;
  std::string out;
  out.reserve(std::min<uint64_t>(cipher_size, kMaxPlaintext));
  QS_TRY(open_pieces(
      key, bytes(input) + kNonceOffset, cipher_size, bytes(input) + input.size() - kTagSize,
      [&](uint64_t at, size_t size, unsigned char* to) {
        std::copy_n(bytes(input) + kCipherOffset + at, size, to);
        return Status::Ok();
      },
      [&](std::string_view plain) {
        out += plain;
        return Status::Ok();
      }));
  return out;
}

Status open_sealed_file(const RegularFile& file, const PlainTaker& take) {
  struct stat st {};
  if (::fstat(file.fd.get(), &st) != 0) return Error{std::strerror(errno)};
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size < kSealOverhead) return Error{kHeaderErrorText};
  // The magic, the nonce and, at the end, the tag.
  std::array<unsigned char, kCipherOffset> head{};
  std::array<unsigned char, kTagSize> tag{};
  // Cut short since it was measured: what is left cannot match the tag.
  const auto read_at = [&](uint64_t at, size_t count, unsigned char* to) {
    return read_file_at(file, at, count, to, kAuthErrorText);
  };
  QS_TRY(read_at(0, head.size(), head.data()));
  if (!std::equal(kSealMagic.begin(), kSealMagic.end(), head.begin())) {
    return Error{kHeaderErrorText};
  }
  QS_TRY(read_at(size - kTagSize, tag.size(), tag.data()));
  return open_pieces(
      derive_machine_key(), head.data() + kNonceOffset, size - kSealOverhead, tag.data(),
      [&](uint64_t at, size_t count, unsigned char* to) {
        return read_at(kCipherOffset + at, count, to);
      },
      take);
}

Result<std::string> decrypt_bytes(std::string_view input) {
  if (input.size() < kSealMagic.size() || input.substr(0, kSealMagic.size()) != kSealMagic) {
    return std::string(input);
  }
  return open_with_key(derive_machine_key(), input);
}

}  // namespace qs::backup
