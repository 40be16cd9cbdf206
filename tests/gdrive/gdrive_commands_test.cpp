/*
 * Runs the drive commands by name, with JSON arguments, against the fake provider, and checks both
 * the answers and the requests that reached the provider. GdriveTest supplies the folders, the
 * database and the provider, while Doors supplies invoke() and net_text(); SetUp joins them by
 * giving Doors the fixture's database path. Successful answers are JSON text, so a string comes
 * back in quotes, whereas refusals are plain text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "gdrive/sign_in.h"
#include "gdrive_fixture.h"
#include "support/doors.h"

namespace qs::commands {
namespace {

using testing::DoorAnswer;

class GdriveCommandsTest : public testing::GdriveTest, public testing::Doors {
 protected:
  void SetUp() override {
    GdriveTest::SetUp();
    set_db_path(db_path());
  }
  // The sign-in is kept outside the fixture, so one begun by a test would carry over into the next
  // if it were not ended here.
  void TearDown() override { gdrive::end_sign_in(); }
};

TEST_F(GdriveCommandsTest, TheSignInAddressNamesTheFixedLoopbackRedirect) {
  const DoorAnswer url = invoke("get_gdrive_auth_url");
  ASSERT_TRUE(url.ok()) << url.body;
  const std::string text = nlohmann::json::parse(url.body).get<std::string>();
  EXPECT_TRUE(text.starts_with(google_.install_values().gdrive_auth_url +
                               "?client_id=" + google_.install_values().gdrive_client_id +
                               "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8989%2Fcallback&"))
      << text;
}

TEST_F(GdriveCommandsTest, LinkUploadAndUnlinkFromThePage) {
  const DoorAnswer email = invoke("link_gdrive_account", {{"code", "4/0AX"}});
  ASSERT_TRUE(email.ok()) << email.body;
  EXPECT_EQ(email.body, "\"shop@example.com\"");

  write_backup("backup_20260101_230000.zip", "archive");
  const DoorAnswer id =
      invoke("upload_backup_to_gdrive", {{"filename", "backup_20260101_230000.zip"}});
  ASSERT_TRUE(id.ok()) << id.body;
  EXPECT_EQ(id.body, "\"file-1\"");

  EXPECT_EQ(invoke("unlink_gdrive_account").body, "null");
  const DoorAnswer refused =
      invoke("upload_backup_to_gdrive", {{"filename", "backup_20260101_230000.zip"}});
  EXPECT_TRUE(refused.refused());
  EXPECT_EQ(refused.body,
            "Google Drive is not linked. Please connect your Gmail account in Settings.");
}

TEST_F(GdriveCommandsTest, LinkThenBackupThenUploadSendsTheSealedArchive) {
  ASSERT_TRUE(invoke("link_gdrive_account", {{"code", "4/0AX"}}).ok());
  const DoorAnswer made = invoke("backup_now", {{"externalPath", ""}});
  ASSERT_TRUE(made.ok()) << made.body;
  const std::string name = nlohmann::json::parse(made.body).get<std::string>();
  const DoorAnswer id = invoke("upload_backup_to_gdrive", {{"filename", name}});
  ASSERT_TRUE(id.ok()) << id.body;

  // There is one POST /token because the access token from linking still works for the upload. The
  // folder search finds nothing in a fresh fake, so the folder is created before the file is sent.
  EXPECT_EQ(google_.request_lines(),
            (std::vector<std::string>{"POST /token", "GET /oauth2/v3/userinfo",
                                      "GET /oauth2/v3/userinfo", "GET /drive/v3/files",
                                      "POST /drive/v3/files", "POST /upload/drive/v3/files"}));
  std::ifstream in(dir_.path() / "backups" / name, std::ios::binary);
  const std::string archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(archive.starts_with("SDVN_ENC_V1_"));
  const std::string body = google_.requests().back().body;
  // The match starts at the blank line that ends the part's headers and runs to the "--" of the
  // next boundary, so one byte added to or lost from the archive would fail it.
  EXPECT_NE(body.find("\r\nContent-Type: application/zip\r\n\r\n" + archive + "\r\n--"),
            std::string::npos);
  // folder-1 is the id the fake gave the folder it had just created, so the upload must have used
  // that answer.
  EXPECT_NE(body.find(R"({"name":")" + name + R"(","parents":["folder-1"]})"), std::string::npos);
  EXPECT_TRUE(setting("last_gdrive_sync_at").has_value());
}

TEST_F(GdriveCommandsTest, ArgumentsAreReadUnderThePagesKeys) {
  const DoorAnswer no_code = invoke("link_gdrive_account", {{"redirectUri", "x"}});
  EXPECT_TRUE(no_code.refused());
  EXPECT_TRUE(no_code.body.starts_with("invalid args `code` for command `link_gdrive_account`"))
      << no_code.body;
  const DoorAnswer redirect =
      invoke("link_gdrive_account", {{"code", "c"}, {"redirectUri", "urn:ietf:wg:oauth:2.0:oob"}});
  ASSERT_TRUE(redirect.ok()) << redirect.body;
  // front() belongs to this second call only because the call without a code was refused before
  // anything was sent.
  EXPECT_EQ(google_.requests().front().form.at("redirect_uri"), "urn:ietf:wg:oauth:2.0:oob");
  const DoorAnswer no_name = invoke("upload_backup_to_gdrive", {{"file", "x"}});
  EXPECT_TRUE(no_name.refused());
  EXPECT_TRUE(no_name.body.starts_with("invalid args `filename` for command"));
}

TEST_F(GdriveCommandsTest, TheNetworkDoesNotServeThem) {
  for (const char* name : {"get_gdrive_auth_url", "link_gdrive_account", "unlink_gdrive_account",
                           "upload_backup_to_gdrive"}) {
    const DoorAnswer reply = net_text(name, R"({"code":"c"})");
    EXPECT_EQ(reply.status, 400) << name;
    EXPECT_EQ(reply.body,
              "Command " + std::string(name) + " is not exposed over local network server");
  }
  // The refusal comes before the command runs: even link_gdrive_account, given the code it needs,
  // sent nothing to the provider.
  EXPECT_TRUE(google_.requests().empty());
}

}  // namespace
}  // namespace qs::commands
