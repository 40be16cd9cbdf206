/*
 * Checks the sealed form of a backup: magic, 12-byte nonce, AES-256-GCM ciphertext as long as the
 * plaintext, and 16-byte tag. The lowest tests pass key and nonce in and compare with fixed
 * vectors. Those above let the key come from the machine's identity and the installation values,
 * both replaced for the length of a scope, so the result depends on which replacements are alive
 * at the moment of the call. The rest covers sealing a file in pieces, damaged or unsealed input,
 * and the real identity source.
 */
#include "backup/sealed_payload.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/durable_file.h"
#include "support/fake_machine_identity.h"
#include "support/temp_dir.h"

// The vectors were made outside this program: the AES-256-GCM ones with
// `openssl cms -encrypt -aes-256-gcm` (content key unwrapped with `openssl enc
// -id-aes256-wrap`), the machine identifier with `openssl dgst -sha256 -mac
// HMAC`, and the sealed backup's ciphertext checked with `openssl enc
// -aes-256-ctr` from counter 2.

namespace qs::backup {
namespace {

using testing::FakeMachineIdentity;

// Turns each pair of hex digits into one byte, so "e946" gives 0xe9 and 0x46. The i + 1 bound
// drops a lone last digit instead of reading half a pair.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// The text must hold at most N bytes, since the copy does not check the array's size; 64 digits
// fill a 32-byte key exactly. Shorter text leaves zeros at the end.
template <size_t N>
std::array<uint8_t, N> unhex_array(std::string_view hex) {
  const std::string bytes = unhex(hex);
  std::array<uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// All fields are hex except plaintext, which holds the raw bytes. GCM does not pad, so cipher has
// exactly two digits for each byte of plaintext.
struct GcmVector {
  const char* key;
  const char* nonce;
  std::string plaintext;
  const char* cipher;
  const char* tag;
};

// The lengths cover less than one 16-byte cipher block (11 bytes), two full blocks and a partial
// one (47 bytes), and no data at all, where only the tag remains to be checked.
const GcmVector kGcmVectors[] = {
    {"451fcd7ddc845f6cbcc2e81668d8dde7a7b7d14dac934132f82701e40784ce8b", "be2d0d3220cc14f770f304aa",
     "hello world", "e9466a688550a6f5671abd", "b97797c9baca85fc312cda18f2a73dbb"},
    {"ebf9df53a474a0d5924fe46359395e6dbdc6076a01a4eb292fb6a59f052ac00c", "df0ae5572dcec565c86462c5",
     "Quorvel Sudvance sealed payload, test vector #2",
     "760828b88712901a8745c454397c463b8d21a8f5c7bda10a44a78c6de6f159b0789768ee67a644f7dd44df44d6"
     "af77",
     "d0a1082ece546b248bb138482c28aca9"},
    {"8e5e296dfce6347e58fb40a67a1760f7c3f0cddf3f6c18303642831a4db1ef4f", "3b8cf6199ceabc691f8845ab",
     "", "", "d59f3c8f55eaad5c6ae3b9d13b9cfa7d"},
};

TEST(SealWithKey, MatchesOpensslVectors) {
  for (const GcmVector& v : kGcmVectors) {
    const auto key = unhex_array<32>(v.key);
    const auto nonce = unhex_array<12>(v.nonce);
    const std::string payload =
        std::string(kSealMagic) + unhex(v.nonce) + unhex(v.cipher) + unhex(v.tag);
    // Taking the nonce as an argument is what makes the output repeatable and comparable with a
    // vector; encrypt_bytes gives a different result on each call. For "hello world" the sealed
    // size is 11 + 40 = 51 bytes.
    auto sealed = seal_with_key(key, nonce, v.plaintext);
    ASSERT_TRUE(sealed.ok()) << sealed.error().text;
    EXPECT_EQ(*sealed, payload) << v.plaintext;
    EXPECT_EQ(sealed->size(), v.plaintext.size() + kSealOverhead);
    auto opened = open_with_key(key, payload);
    ASSERT_TRUE(opened.ok()) << opened.error().text;
    EXPECT_EQ(*opened, v.plaintext);
  }
}

TEST(MachineIdentifier, MatchesOpensslHmac) {
  EXPECT_EQ(machine_identifier(testing::test_machine(), testing::kTestSalt),
            "8bf2fc7e4f42a892c3af2c8f256f3c51883fcbc4cff798b85633ac3a4ee7abcf");
}

class MachineKeyTest : public ::testing::Test {
 protected:
  // A member and not a local, so the values are in force for the whole test body. GoogleTest
  // builds a new fixture object for each test, so they are set afresh each time.
  ScopedInstallValues values_{testing::with_backup_key_values({})};
};

// Both fakes hold the same components; only the second one's read fails. The two fixed keys
// differ, so a failed read still yields a key, but not the one of the identified machine.
TEST_F(MachineKeyTest, FoldsIdentifierOrFallback) {
  FakeMachineIdentity machine(testing::test_machine());
  FakeMachineIdentity broken(testing::test_machine(), /*fails=*/true);
  {
    // The inner block ends this replacement before the next one begins.
    ScopedMachineIdentitySource use(machine);
    EXPECT_EQ(derive_machine_key(),
              unhex_array<32>("007f9fc399ba32547f4dc49c14e16135a67aec143709395a7eed15385e32acd2"));
  }
  ScopedMachineIdentitySource use(broken);
  EXPECT_EQ(derive_machine_key(),
            unhex_array<32>("053a538da5f7315e9393d70f30407591afdb093158828dc7ef0c214a7492c8dc"));
}

TEST_F(MachineKeyTest, OpensPayloadSealedElsewhereForThisMachine) {
  FakeMachineIdentity machine(testing::test_machine());
  ScopedMachineIdentitySource use(machine);
  // 63 bytes: 40 of overhead and 23 of plaintext. Because encrypt_bytes did not make them, this
  // catches a mistake that sealing and opening share, which a round trip would hide.
  const std::string payload = unhex(
      "5344564e5f454e435f56315fa0a1a2a3a4a5a6a7a8a9aaab0ce1ff588cabb332268dd0adec8e91ae7921b2f624"
      "73203212c9d0afb69fd00fa2a357dfb3953c");
  auto opened = decrypt_bytes(payload);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  EXPECT_EQ(*opened, "laundry.db backup bytes");
}

TEST_F(MachineKeyTest, SealThenOpenEdges) {
  FakeMachineIdentity machine(testing::test_machine());
  ScopedMachineIdentitySource use(machine);

  auto empty = encrypt_bytes("");
  ASSERT_TRUE(empty.ok());
  // 12 bytes of magic, 12 of nonce and 16 of tag, with no ciphertext between them.
  EXPECT_EQ(empty->size(), 40u);
  EXPECT_EQ(decrypt_bytes(*empty).value(), "");

  auto first = encrypt_bytes("same bytes");
  auto second = encrypt_bytes("same bytes");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);  // a fresh nonce each time
  EXPECT_EQ(decrypt_bytes(*first).value(), "same bytes");
  EXPECT_EQ(decrypt_bytes(*second).value(), "same bytes");
}

// A file sealed a piece at a time is the same form as bytes sealed whole:
// its plaintext's length plus 40 bytes, opened by decrypt_bytes, each piece
// handed over at most 1 MiB long, at the sizes around a piece's.
TEST_F(MachineKeyTest, AFileSealedInPiecesOpensAsBytesSealedWhole) {
  FakeMachineIdentity machine(testing::test_machine());
  ScopedMachineIdentitySource use(machine);
  const testing::TempDir dir;
  constexpr size_t kMiB = size_t{1} << 20;
  // The sizes sit on both sides of the 1 MiB limit, where an empty or short last piece could go
  // wrong, and the largest needs at least four pieces.
  for (const size_t size : {size_t{0}, size_t{1}, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 5}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    // The first term alone repeats every 256 bytes, which would make all full pieces alike. The
    // second shifts it: byte 0 is 0, while byte 1048576 is 4177 modulo 256, or 81. Pieces swapped
    // or sent twice therefore change the result.
    for (size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 7 + i / 251);
    const std::string path = dir.file("plain-" + std::to_string(size));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for sealing.
    std::ofstream(path, std::ios::binary) << plain;
    const auto file = open_regular_file(path);
    // Success alone is not enough, as the result can hold an empty value; both are checked before
    // the double dereference below.
    ASSERT_TRUE(file.ok() && *file);
    std::string sealed;
    size_t longest = 0;
    const Status done = seal_file(**file, [&](std::string_view piece) {
      longest = std::max(longest, piece.size());
      sealed += piece;
      return Status::Ok();
    });
    ASSERT_TRUE(done.ok()) << done.error().text;
    EXPECT_EQ(sealed.size(), size + kSealOverhead);
    EXPECT_LE(longest, kMiB);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of bytes on failure.
    EXPECT_TRUE(decrypt_bytes(sealed).value() == plain);
  }
}

TEST_F(MachineKeyTest, OpenPassesPlainInputAndRefusesDamage) {
  FakeMachineIdentity machine(testing::test_machine());
  ScopedMachineIdentitySource use(machine);
  const std::string sealed = encrypt_bytes("a payload of some length").value();
  const std::string magic(kSealMagic);

  // Without the whole magic, input counts as unsealed and comes back as it is. With it, anything
  // under 40 bytes fails for its header, and from 40 on the tag decides: cut to 40, the first 16
  // ciphertext bytes are read as the tag and do not match. The plain samples give their lengths
  // explicitly because the database one contains a zero byte, at which a C string would end.
  struct Case {
    const char* what;
    std::string input;
    const char* error;  // null: comes back unchanged
  } cases[] = {
      {"empty", "", nullptr},
      {"11 bytes of the magic", magic.substr(0, 11), nullptr},
      {"plain zip", std::string("PK\x03\x04rest of an archive", 22), nullptr},
      {"plain database", std::string("SQLite format 3\0pages", 21), nullptr},
      {"magic alone", magic, kHeaderErrorText},
      {"cut to 39 bytes", sealed.substr(0, 39), kHeaderErrorText},
      {"cut to 40 bytes", sealed.substr(0, 40), kAuthErrorText},
      {"last byte cut", sealed.substr(0, sealed.size() - 1), kAuthErrorText},
  };
  for (const Case& c : cases) {
    auto opened = decrypt_bytes(c.input);
    if (c.error == nullptr) {
      ASSERT_TRUE(opened.ok()) << c.what;
      EXPECT_EQ(*opened, c.input) << c.what;
    } else {
      ASSERT_FALSE(opened.ok()) << c.what;
      EXPECT_EQ(opened.error().text, c.error) << c.what;
    }
  }
}

TEST_F(MachineKeyTest, FlippedBitAnywhereAfterMagicFails) {
  FakeMachineIdentity machine(testing::test_machine());
  ScopedMachineIdentitySource use(machine);
  const std::string sealed = encrypt_bytes("twelve bytes").value();
  // Starts after the magic because a change inside it would make the input count as unsealed and
  // come back without an error. The 52 sealed bytes leave 40 positions: nonce, ciphertext and tag.
  for (size_t i = kSealMagic.size(); i < sealed.size(); ++i) {
    std::string damaged = sealed;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    auto opened = decrypt_bytes(damaged);
    ASSERT_FALSE(opened.ok()) << i;
    EXPECT_EQ(opened.error().text, kAuthErrorText) << i;
  }
}

TEST_F(MachineKeyTest, OpensOnlyOnTheSameMachineAndValues) {
  FakeMachineIdentity here(testing::test_machine());
  auto other_components = testing::test_machine();
  // A single differing component is enough to give another key.
  other_components.product_name = "OptiPlex 7090";
  FakeMachineIdentity other(other_components);
  FakeMachineIdentity broken(testing::test_machine(), /*fails=*/true);

  std::string sealed_here, sealed_fallback;
  {
    ScopedMachineIdentitySource use(here);
    sealed_here = encrypt_bytes("shop data").value();
  }
  {
    ScopedMachineIdentitySource use(broken);
    sealed_fallback = encrypt_bytes("shop data").value();
  }
  // Sets the identity in force when opening against the one used for sealing. A payload sealed
  // under the fallback key opens only while the identity read fails, and one sealed under the
  // machine's key only while it succeeds.
  struct Case {
    const MachineIdentitySource* machine;
    const std::string* payload;
    bool opens;
  } cases[] = {
      {&here, &sealed_here, true},      {&other, &sealed_here, false},
      {&broken, &sealed_here, false},   {&broken, &sealed_fallback, true},
      {&here, &sealed_fallback, false},
  };
  for (const Case& c : cases) {
    ScopedMachineIdentitySource use(*c.machine);
    auto opened = decrypt_bytes(*c.payload);
    EXPECT_EQ(opened.ok(), c.opens);
    if (!opened.ok()) {
      EXPECT_EQ(opened.error().text, kAuthErrorText);
    }
  }

  // Other installation values: the same machine no longer opens it.
  ScopedMachineIdentitySource use(here);
  // Starts from the fixture's own values and alters one, so a failure to open can only come from
  // that value. The replacement covers the fixture's until the test ends.
  InstallValues changed = testing::with_backup_key_values({});
  changed.backup_key_position_multiplier = 38;
  ScopedInstallValues other_values(changed);
  EXPECT_FALSE(decrypt_bytes(sealed_here).ok());
}

TEST(SystemIdentitySource, ReadsThisMachineTheSameWayTwice) {
  SystemIdentitySource source;
  auto first = source.read_components();
  auto second = source.read_components();
  // Both reads must succeed or both fail. The skip below leaves the test at once, so the
  // components are not touched after a failed read.
  ASSERT_EQ(first.ok(), second.ok());
  if (!first.ok()) GTEST_SKIP() << "no machine id on this machine";
  EXPECT_FALSE(first->machine_id.empty());
  // The core count is text, so the check looks for a digit in it instead of comparing a number.
  EXPECT_NE(first->physical_cores.find_first_of("0123456789"), std::string::npos);
  EXPECT_FALSE(first->product_name.empty());
  EXPECT_EQ(machine_identifier(*first, "salt"), machine_identifier(*second, "salt"));
}

}  // namespace
}  // namespace qs::backup
