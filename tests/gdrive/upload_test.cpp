/*
 * Runs whole backup uploads against the fake provider and checks the requests sent, their order
 * and what is stored afterwards. An upload first makes its local checks, on the link and on the
 * backup file, and these refuse without any request. It then tries the stored access token on the
 * user info address, refreshes it if that fails, finds or creates the Drive folder, and sends the
 * file as one multipart request. The time of the sync is written last, so a failure at an earlier
 * step leaves it alone.
 */
#include "gdrive/upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/clock.h"
#include "core/live_database_file.h"
#include "gdrive/link.h"
#include "gdrive/percent_encoding.h"
#include "gdrive/sealed_settings.h"
#include "gdrive_fixture.h"

namespace qs::gdrive {
namespace {

using testing::CannedAnswer;
using Lines = std::vector<std::string>;

constexpr const char* kName = "backup_20260101_230000.zip";

class UploadTest : public testing::GdriveTest {
 protected:
  // Links the account as a sign-in would and forgets the requests it took.
  void link() {
    auto account = exchange_code("code", "http://127.0.0.1:8989/callback", "", config());
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on
    // without a link.
    ASSERT_TRUE(account.ok()) << account.error().text;
    ASSERT_TRUE(store_linked_account(conn(), *account).ok());
    google_.clear_requests();
  }

  // `answer`: what the fake gives the call (see config()).
  Result<std::string> upload(std::string_view name = kName, const CannedAnswer& answer = {}) {
    return upload_backup_to_gdrive(conn(), db_path(), name, config(answer));
  }

  std::string url(const std::string& path) const { return google_.base_url() + path; }
};

TEST_F(UploadTest, NotLinkedMeansNoRequestAtAll) {
  write_backup(kName, "zip");
  // Just the exact text "true" counts as linked: other case, a trailing blank or "1" do not.
  for (const char* state : {"false", "TRUE", "true ", "1", ""}) {
    put_setting("gdrive_connected", state);
    auto id = upload();
    ASSERT_FALSE(id.ok()) << state;
    EXPECT_EQ(id.error().text,
              "Google Drive is not linked. Please connect your Gmail account in Settings.");
  }
  // A missing row must mean the same as "false", since a shop that never linked an account has
  // none.
  ASSERT_TRUE(db::execute_sql(conn(), "DELETE FROM settings WHERE key = 'gdrive_connected'").ok());
  EXPECT_FALSE(upload().ok());
  EXPECT_TRUE(google_.requests().empty());
}

TEST_F(UploadTest, AValidTokenChecksSearchesAndUploadsTheExactBody) {
  link();
  google_.add_folder("F");
  write_backup(kName, std::string("\x01\x02\x03", 3));
  // 1767308400 seconds after the epoch is 2026-01-01 23:00:00 UTC, the time expected in
  // last_gdrive_sync_at at the end.
  ScopedClockOverride clock([] { return SystemTime(std::chrono::seconds(1767308400)); });
  auto id = upload();
  ASSERT_TRUE(id.ok()) << id.error().text;
  EXPECT_EQ(*id, "file-1");
  // The user info call comes first as a check of the token. No token request follows it, as the
  // token is still valid, and no folder is created, as the search finds F.
  EXPECT_EQ(google_.request_lines(), (Lines{"GET /oauth2/v3/userinfo", "GET /drive/v3/files",
                                            "POST /upload/drive/v3/files"}));
  const auto requests = google_.requests();
  for (const auto& r : requests) EXPECT_EQ(r.authorization, "Bearer access-1") << r.line();
  // Decoded, the search asks for name='Sudvance_Backups' and the folder type and trashed=false, so
  // a folder in the bin is not picked. The parentheses and comma of `fields` go out unescaped.
  EXPECT_EQ(requests[1].query,
            "q=name%3D%27Sudvance_Backups%27%20and%20mimeType%3D%27application%2Fvnd.google-apps."
            "folder%27%20and%20trashed%3Dfalse&fields=files(id,name)");
  const std::string boundary = "------------------------ojtrysnqwckhrtncqeqzgn0544";
  EXPECT_EQ(requests[2].query, "uploadType=multipart");
  // The header has to name the same boundary that separates the parts in the body, or the receiver
  // can't split them.
  EXPECT_EQ(requests[2].content_type, "multipart/related; boundary=" + boundary);
  // Two parts: the JSON with the name and parent folder, then the archive's raw bytes without any
  // transfer encoding. The blank line ends each part's headers, and the last boundary carries the
  // extra "--" that closes the body.
  EXPECT_EQ(requests[2].body,
            "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                R"({"name":"backup_20260101_230000.zip","parents":["F"]})" + "\r\n--" + boundary +
                "\r\nContent-Type: application/zip\r\n\r\n" + std::string("\x01\x02\x03", 3) +
                "\r\n--" + boundary + "--\r\n");
  EXPECT_EQ(setting("last_gdrive_sync_at"), "2026-01-01T23:00:00+00:00");
}

TEST_F(UploadTest, AnExpiredTokenIsRefreshedStoredAndUsed) {
  link();
  write_backup(kName, "sealed archive");
  // access-1 is still stored but the fake no longer accepts it, so the user info check fails and
  // sets off the refresh.
  google_.expire_access_tokens();
  auto id = upload();
  ASSERT_TRUE(id.ok()) << id.error().text;
  EXPECT_EQ(google_.request_lines(),
            (Lines{"GET /oauth2/v3/userinfo", "POST /token", "GET /drive/v3/files",
                   "POST /drive/v3/files", "POST /upload/drive/v3/files"}));
  const auto requests = google_.requests();
  EXPECT_EQ(requests[0].authorization, "Bearer access-1");
  const InstallValues values = google_.install_values();
  EXPECT_EQ(requests[1].body, form_encode({{"client_id", values.gdrive_client_id},
                                           {"client_secret", values.gdrive_client_secret},
                                           {"refresh_token", "refresh-1"},
                                           {"grant_type", "refresh_token"}}));
  // From index 2 on, the requests come after the refresh and must carry the new token; the old one
  // would be turned down.
  for (size_t i = 2; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].authorization, "Bearer access-2") << requests[i].line();
  }
  EXPECT_EQ(requests[3].content_type, "application/json");
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_access_token"), "access-2");
  // Refreshing replaces the access token and must leave the refresh token as it was, or the next
  // expiry could not be handled.
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_refresh_token"), "refresh-1");

  // The folder made by the first upload serves the second.
  google_.clear_requests();
  ASSERT_TRUE(upload().ok());
  // There is no token request this time, which shows that access-2 was read back from the
  // settings, and no folder request, as the search now finds folder-1.
  EXPECT_EQ(google_.request_lines(), (Lines{"GET /oauth2/v3/userinfo", "GET /drive/v3/files",
                                            "POST /upload/drive/v3/files"}));
  EXPECT_NE(google_.requests()[2].body.find(R"("parents":["folder-1"])"), std::string::npos);
}

TEST_F(UploadTest, TheFirstOfTwoFoldersIsUsed) {
  link();
  google_.add_folder("first");
  google_.add_folder("second");
  write_backup(kName, "x");
  ASSERT_TRUE(upload().ok());
  // The order of the provider's answer decides, so repeated uploads end up in one folder as long
  // as that order holds.
  EXPECT_NE(google_.requests().back().body.find(R"("parents":["first"])"), std::string::npos);
}

TEST_F(UploadTest, AFailedFolderSearchCreatesTheFolder) {
  link();
  google_.add_folder("existing");
  write_backup(kName, "x");
  // A server error, a cut body and an empty list are treated alike: the upload goes on with a new
  // folder and does not fail. The folder "existing" is passed over because the queued answer hides
  // it.
  for (CannedAnswer search : {CannedAnswer::status_with(500), CannedAnswer::status_with(200, "{"),
                              CannedAnswer::status_with(200, R"({"files":[]})")}) {
    google_.clear_requests();
    google_.queue("GET /drive/v3/files", search);
    ASSERT_TRUE(upload().ok());
    EXPECT_EQ(google_.request_lines(),
              (Lines{"GET /oauth2/v3/userinfo", "GET /drive/v3/files", "POST /drive/v3/files",
                     "POST /upload/drive/v3/files"}));
  }
}

TEST_F(UploadTest, RefreshFailures) {
  link();
  write_backup(kName, "x");
  const std::string token_url = url("/token");
  struct Case {
    std::string stored_refresh;  // "<absent>": no row
    std::optional<CannedAnswer> refresh_answer;
    std::string text;  // the error starts with it
  };
  const Case cases[] = {
      {"<absent>", {}, "No Google Drive refresh token stored. Please link account."},
      {"", {}, "Google Drive refresh token is empty. Please link account."},
      {"refresh-1", CannedAnswer::status_with(400, R"({"error":"invalid_grant"})"),
       "Google token refresh error: HTTP status 400 from " + token_url},
      {"refresh-1", CannedAnswer::drop(), "Google token refresh error: request to " + token_url},
      {"refresh-1", CannedAnswer::status_with(200, "not json"),
       "Failed to refresh token: Failed to read JSON: "},
      {"refresh-1", CannedAnswer::status_with(200, R"({"access_token":"a","expires_in":-1})"),
       "Failed to refresh token: Failed to read JSON: invalid type for `expires_in`"},
  };
  for (const Case& c : cases) {
    // Done in each round so that the user info check fails and the refresh path is taken.
    google_.expire_access_tokens();
    // A missing row and an empty value get different messages, so the two are set up differently:
    // one by deleting the row, the other by saving "", which is stored unsealed.
    if (c.stored_refresh == "<absent>") {
      ASSERT_TRUE(
          db::execute_sql(conn(), "DELETE FROM settings WHERE key = 'gdrive_refresh_token'").ok());
    } else {
      ASSERT_TRUE(save_encrypted_setting(conn(), "gdrive_refresh_token", c.stored_refresh).ok());
    }
    // The first two cases fail before any token request. An answer queued for them would stay in
    // the queue and be served to a later case.
    if (c.refresh_answer) google_.queue("POST /token", *c.refresh_answer);
    auto id = upload();
    ASSERT_FALSE(id.ok()) << c.text;
    EXPECT_TRUE(id.error().text.starts_with(c.text)) << id.error().text;
  }
}

TEST_F(UploadTest, DriveFailuresNameTheirStep) {
  link();
  write_backup(kName, "x");
  struct Case {
    std::string route;
    CannedAnswer answer;
    std::string text;
  };
  // The order matters: the folder cases must come while the fake has no folder. The first upload
  // case creates one, and after that the search finds it and no create request is made.
  const Case cases[] = {
      {"POST /drive/v3/files", CannedAnswer::status_with(500),
       "Failed to create Google Drive folder: HTTP status 500 from " + url("/drive/v3/files")},
      {"POST /drive/v3/files", CannedAnswer::status_with(200, R"({"id":"F"})"),
       "Failed to parse created folder: Failed to read JSON: missing field `name`"},
      {"POST /upload/drive/v3/files", CannedAnswer::status_with(403),
       "Google Drive upload failed: HTTP status 403 from " + url("/upload/drive/v3/files")},
      {"POST /upload/drive/v3/files", CannedAnswer::status_with(200, "[]"),
       "Failed to parse upload response: Failed to read JSON: invalid type: expected a JSON "
       "object"},
      {"POST /upload/drive/v3/files", CannedAnswer::hang(),
       "Google Drive upload failed: request to " + url("/upload/drive/v3/files") +
           " failed: Operation too slow"},
  };
  for (const Case& c : cases) {
    google_.queue(c.route, c.answer);
    auto id = upload(kName, c.answer);
    ASSERT_FALSE(id.ok()) << c.text;
    EXPECT_TRUE(id.error().text.starts_with(c.text)) << id.error().text;
    // With the upload cases everything but the last step has worked, and still no sync time may
    // appear.
    EXPECT_EQ(setting("last_gdrive_sync_at"), std::nullopt);
  }
}

TEST_F(UploadTest, OnlyAPlainNameInTheBackupsFolderIsSent) {
  link();
  write_backup(kName, "x");
  // This file really exists next to the backups folder, so "../outside.zip" would lead to it. The
  // refusal therefore comes from the form of the name and not from a missing file.
  std::ofstream(dir_.path() / "outside.zip") << "secret";
  for (const char* name : {"../outside.zip", "missing.zip", "", ".", "..", "sub/x.zip",
                           "/etc/passwd", "..\\outside.zip"}) {
    auto id = upload(name);
    ASSERT_FALSE(id.ok()) << name;
    // A name of the wrong form gets the same text as a missing backup, with the name repeated as
    // given.
    EXPECT_EQ(id.error().text, "Backup file " + std::string(name) + " not found locally.");
  }
  EXPECT_TRUE(google_.requests().empty());
}

// A FIFO or a folder named as a backup is refused at once (a FIFO is never
// waited on for a writer), and not as missing: it stands there.
TEST_F(UploadTest, ABackupThatIsNoRegularFileIsRefusedAtOnce) {
  link();
  // Nothing opens the FIFO for writing, so a plain blocking open for reading would hang the test
  // here.
  ASSERT_EQ(::mkfifo((dir_.path() / "backups" / "fifo.zip").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_.path() / "backups" / "folder.zip");
  const std::pair<const char*, const char*> reasons[] = {{"fifo.zip", "Not a regular file"},
                                                         {"folder.zip", "Is a directory"}};
  // The texts give the reason found at the path, unlike the "not found locally" of the test
  // before.
  for (const auto& [name, reason] : reasons) {
    auto id = upload(name);
    ASSERT_FALSE(id.ok()) << name;
    EXPECT_EQ(id.error().text, std::string("Failed to read backup file: ") + reason);
  }
  EXPECT_TRUE(google_.requests().empty());
}

// A backup's name that leads to the live database (a link put there) is
// refused, by the file found and not by its name: the shop would leave
// unsealed, and a plain descriptor of the live file drops SQLite's locks
// on it when it closes.
TEST_F(UploadTest, TheLiveDatabaseAtABackupsNameIsNeverSent) {
  link();
  // With the link and the folder in place the upload would otherwise go through, so the refusal
  // can come just from the file.
  google_.add_folder("F");
  const std::filesystem::path backups = dir_.path() / "backups";
  std::filesystem::create_symlink(db_path(), backups / "symlink.zip");
  // A symlink can be told by following it to the database's path, but a hard link is a second name
  // of equal standing: comparing paths would miss it, and only the identity of the file shows what
  // it is.
  std::filesystem::create_hard_link(db_path(), backups / "hard-link.zip");
  for (const char* name : {"symlink.zip", "hard-link.zip"}) {
    auto id = upload(name);
    ASSERT_FALSE(id.ok()) << name;
    EXPECT_EQ(id.error().text, std::string("Failed to read backup file: ") + kLiveDatabaseFileText);
  }
  EXPECT_TRUE(google_.requests().empty());
}

TEST_F(UploadTest, ADatabasePathWithoutAGrandparentIsRefused) {
  link();
  // The backups folder is worked out from the database's path, from the directory above the one
  // that holds the file. "laundry.db" names no directory at all, and "/laundry.db" lies in the
  // root, which has none above it.
  for (const char* path : {"laundry.db", "/laundry.db"}) {
    auto id = upload_backup_to_gdrive(conn(), path, kName, config());
    ASSERT_FALSE(id.ok()) << path;
    EXPECT_EQ(id.error().text, "Invalid DB path");
  }
}

}  // namespace
}  // namespace qs::gdrive
