#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "gdrive/sign_in.h"
#include "gdrive_fixture.h"
#include "support/doors.h"

namespace qs::commands {
namespace {

class GdriveCommandsTest : public testing::GdriveTest {
 protected:
  void TearDown() override { gdrive::end_sign_in(); }

  InvokeReply call(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
    InvokeContext ctx;
    ctx.db_path = db_path();
    return handle_invoke(ctx, name, args.dump());
  }
};

TEST_F(GdriveCommandsTest, TheSignInAddressNamesTheFixedLoopbackRedirect) {
  const InvokeReply url = call("get_gdrive_auth_url");
  ASSERT_EQ(url.status, InvokeStatus::kOk) << url.body;
  const std::string text = nlohmann::json::parse(url.body).get<std::string>();
  EXPECT_TRUE(text.starts_with(google_.install_values().gdrive_auth_url +
                               "?client_id=" + google_.install_values().gdrive_client_id +
                               "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8989%2Fcallback&"))
      << text;
}

TEST_F(GdriveCommandsTest, LinkUploadAndUnlinkFromThePage) {
  const InvokeReply email = call("link_gdrive_account", {{"code", "4/0AX"}});
  ASSERT_EQ(email.status, InvokeStatus::kOk) << email.body;
  EXPECT_EQ(email.body, "\"shop@example.com\"");

  write_backup("backup_20260101_230000.zip", "archive");
  const InvokeReply id =
      call("upload_backup_to_gdrive", {{"filename", "backup_20260101_230000.zip"}});
  ASSERT_EQ(id.status, InvokeStatus::kOk) << id.body;
  EXPECT_EQ(id.body, "\"file-1\"");

  EXPECT_EQ(call("unlink_gdrive_account").body, "null");
  const InvokeReply refused =
      call("upload_backup_to_gdrive", {{"filename", "backup_20260101_230000.zip"}});
  EXPECT_EQ(refused.status, InvokeStatus::kRejected);
  EXPECT_EQ(refused.body,
            "Google Drive is not linked. Please connect your Gmail account in Settings.");
}

TEST_F(GdriveCommandsTest, LinkThenBackupThenUploadSendsTheSealedArchive) {
  ASSERT_EQ(call("link_gdrive_account", {{"code", "4/0AX"}}).status, InvokeStatus::kOk);
  const InvokeReply made = call("backup_now", {{"externalPath", ""}});
  ASSERT_EQ(made.status, InvokeStatus::kOk) << made.body;
  const std::string name = nlohmann::json::parse(made.body).get<std::string>();
  const InvokeReply id = call("upload_backup_to_gdrive", {{"filename", name}});
  ASSERT_EQ(id.status, InvokeStatus::kOk) << id.body;

  EXPECT_EQ(google_.request_lines(),
            (std::vector<std::string>{"POST /token", "GET /oauth2/v3/userinfo",
                                      "GET /oauth2/v3/userinfo", "GET /drive/v3/files",
                                      "POST /drive/v3/files", "POST /upload/drive/v3/files"}));
  std::ifstream in(dir_.path() / "backups" / name, std::ios::binary);
  const std::string archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(archive.starts_with("SDVN_ENC_V1_"));
  const std::string body = google_.requests().back().body;
  EXPECT_NE(body.find("\r\nContent-Type: application/zip\r\n\r\n" + archive + "\r\n--"),
            std::string::npos);
  EXPECT_NE(body.find(R"({"name":")" + name + R"(","parents":["folder-1"]})"), std::string::npos);
  EXPECT_TRUE(setting("last_gdrive_sync_at").has_value());
}

TEST_F(GdriveCommandsTest, ArgumentsAreReadUnderThePagesKeys) {
  const InvokeReply no_code = call("link_gdrive_account", {{"redirectUri", "x"}});
  EXPECT_EQ(no_code.status, InvokeStatus::kRejected);
  EXPECT_TRUE(no_code.body.starts_with("invalid args `code` for command `link_gdrive_account`"))
      << no_code.body;
  const InvokeReply redirect =
      call("link_gdrive_account", {{"code", "c"}, {"redirectUri", "urn:ietf:wg:oauth:2.0:oob"}});
  ASSERT_EQ(redirect.status, InvokeStatus::kOk) << redirect.body;
  EXPECT_EQ(google_.requests().front().form.at("redirect_uri"), "urn:ietf:wg:oauth:2.0:oob");
  const InvokeReply no_name = call("upload_backup_to_gdrive", {{"file", "x"}});
  EXPECT_EQ(no_name.status, InvokeStatus::kRejected);
  EXPECT_TRUE(no_name.body.starts_with("invalid args `filename` for command"));
}

TEST_F(GdriveCommandsTest, TheNetworkDoesNotServeThem) {
  InvokeContext ctx;
  ctx.db_path = db_path();
  for (const char* name : {"get_gdrive_auth_url", "link_gdrive_account", "unlink_gdrive_account",
                           "upload_backup_to_gdrive"}) {
    const NetworkReply reply = dispatch_network_command(ctx, name, R"({"code":"c"})");
    EXPECT_EQ(reply.status, 400) << name;
    EXPECT_EQ(reply.body,
              "Command " + std::string(name) + " is not exposed over local network server");
  }
  EXPECT_TRUE(google_.requests().empty());
}

}  // namespace
}  // namespace qs::commands
