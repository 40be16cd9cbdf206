/*
 * Checks how tokens are kept in the settings table: sealed and then Base64-encoded on saving, and
 * opened again on reading. Reading also accepts values that were never sealed and returns them
 * trimmed. A value that carries the seal's magic but can't be opened as text on this machine reads
 * as nothing, so a caller never gets sealed bytes in place of a token.
 */
#include "gdrive/sealed_settings.h"

#include <gtest/gtest.h>

#include "backup/sealed_payload.h"
#include "core/base64.h"
#include "gdrive_fixture.h"

namespace qs::gdrive {
namespace {

using SealedSettingsTest = testing::GdriveTest;

TEST_F(SealedSettingsTest, StoresTokensSealedAndReadsThemBack) {
  ASSERT_TRUE(save_encrypted_setting(conn(), "gdrive_access_token", "ya29.token-\xC3\xA9").ok());
  const std::string stored = *setting("gdrive_access_token");
  EXPECT_EQ(stored.find("ya29"), std::string::npos);
  auto bytes = decode_base64_strict(stored);
  ASSERT_TRUE(bytes.ok()) << stored;
  EXPECT_TRUE(bytes->starts_with(backup::kSealMagic));
  // Sealing adds a fixed number of bytes: the token is 13 bytes long, as its last letter takes two
  // in UTF-8, and the overhead comes on top.
  EXPECT_EQ(bytes->size(), std::string("ya29.token-\xC3\xA9").size() + backup::kSealOverhead);
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_access_token"), "ya29.token-\xC3\xA9");

  // An empty value is stored as it is, without a seal, so an emptied setting can be told from a
  // filled one without opening it.
  ASSERT_TRUE(save_encrypted_setting(conn(), "gdrive_access_token", "").ok());
  EXPECT_EQ(setting("gdrive_access_token"), "");
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_access_token"), "");
}

TEST_F(SealedSettingsTest, ReadsPlainTextBlankAndAbsentValues) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  plain token \n", "plain token"},  // not Base64
      {"QUJD", "QUJD"},                     // Base64 without the magic
      {"U0RWTl9FTkNfVjFf", std::nullopt},   // the magic alone: a cut payload
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& [stored, read] : cases) {
    put_setting("gdrive_refresh_token", stored);
    EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_refresh_token"), read) << stored;
  }
  EXPECT_EQ(read_encrypted_setting(conn(), "no_such_key"), std::nullopt);
}

TEST_F(SealedSettingsTest, ATokenSealedOnAnotherMachineReadsAsNothing) {
  ASSERT_TRUE(save_encrypted_setting(conn(), "gdrive_refresh_token", "refresh").ok());
  // Swapped in after the save, so the token was sealed under the fixture's identity and is opened
  // under this one.
  testing::FakeMachineIdentity other({"ffffffffffffffffffffffffffffffff", "8", "Other PC"});
  backup::ScopedMachineIdentitySource elsewhere(other);
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_refresh_token"), std::nullopt);
}

TEST_F(SealedSettingsTest, SealedBytesThatAreNotTextReadAsNothing) {
  // 0xFF and 0xFE never occur in UTF-8. The seal itself is intact here, so it is the text check
  // after opening that turns the value away.
  auto sealed = backup::encrypt_bytes("\xFF\xFE");
  ASSERT_TRUE(sealed.ok());
  put_setting("gdrive_access_token", encode_base64(*sealed));
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_access_token"), std::nullopt);
}

}  // namespace
}  // namespace qs::gdrive
