/*
 * Runs the backup commands by name against a real shop database in a temporary folder, through two
 * doors: the page's, where an answer is accepted or refused with a body, and the network's, where
 * it carries a status code. The file name that backup_now answers is fed to the list, export,
 * restore and delete commands, so the order of calls within a test matters. The tests also pin
 * what separates the doors: the network serves lists and notices to an administrator, but leaves
 * paths on this machine alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "backup_fixture.h"
#include "support/doors.h"

namespace qs::commands {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;
using testing::DoorAnswer;

// Joins the temporary shop of BackupTest with the doors the commands are called through.
class BackupCommandsTest : public BackupTest, public testing::Doors {
 protected:
  void SetUp() override {
    // The base set-up comes first: it creates the folders and the initialised database whose path
    // the doors are given next.
    BackupTest::SetUp();
    set_db_path(db_path());
  }
  // The network's calls come from a signed-in administrator.
  const testing::NetworkCaller admin_ = testing::signed_in(1, "ADMIN");
};

TEST_F(BackupCommandsTest, PageCreatesListsExportsRestoresAndDeletes) {
  const DoorAnswer made = invoke("backup_now", {{"externalPath", ""}});
  ASSERT_TRUE(made.ok()) << made.body;
  // The body is JSON text, so the name arrives in quotes. Parsing strips them, because the later
  // calls and comparisons need the bare file name.
  const std::string name = nlohmann::json::parse(made.body).get<std::string>();

  const DoorAnswer list = invoke("list_backups", nlohmann::json::object());
  ASSERT_TRUE(list.ok());
  // Just the start of the answer is compared, since the size and the time differ from run to run.
  // The prefix opens with "[{", so it also proves that the new backup is the first entry.
  EXPECT_TRUE(list.body.starts_with(R"([{"filename":")" + name + R"(","size_bytes":)"))
      << list.body;

  const fs::path exported = dir_.path() / "exported.zip";
  // The destination goes in under both spellings of its key, and the command must accept the pair.
  // A command with nothing to return answers the JSON text "null".
  EXPECT_EQ(invoke("export_backup_file", {{"filename", name},
                                          {"destinationPath", exported.string()},
                                          {"destination_path", exported.string()}})
                .body,
            "null");
  EXPECT_TRUE(fs::exists(exported));
  // Deletion comes last because restore_backup needs the file in the backups folder. The second
  // restore reads the exported copy instead, which proves that an export can be restored from.
  EXPECT_EQ(invoke("restore_backup", {{"filename", name}}).body, "null");
  EXPECT_EQ(invoke("restore_from_file_path",
                   {{"filePath", exported.string()}, {"file_path", exported.string()}})
                .body,
            "null");
  EXPECT_EQ(invoke("delete_backup", {{"filename", name}}).body, "null");

  // From data/backups this name leads to the live database, a file that does exist. The answer is
  // nonetheless that of a missing backup, so a name cannot climb out of the folder.
  const DoorAnswer missing = invoke("restore_backup", {{"filename", "../database/laundry.db"}});
  EXPECT_TRUE(missing.refused());
  EXPECT_EQ(missing.body, "Backup file does not exist");
}

// A FIFO where a backup is read is refused at once, never waited on for a
// writer, by every command that reads a backup whole.
TEST_F(BackupCommandsTest, AFifoWhereABackupIsReadIsRefusedAtOnce) {
  // The fixture does not create the backups folder; this first backup does, and mkfifo needs it.
  ASSERT_TRUE(invoke("backup_now", {{"externalPath", ""}}).ok());
  const fs::path fifo = backups() / "fifo.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path exported = dir_.path() / "exported.zip";
  const struct {
    const char* cmd;
    nlohmann::json args;
  } reads[] = {
      {"export_backup_file", {{"filename", "fifo.zip"}, {"destinationPath", exported.string()}}},
      {"restore_backup", {{"filename", "fifo.zip"}}},
      {"restore_from_file_path", {{"filePath", fifo.string()}}},
  };
  // Nothing ever opens the FIFO for writing, so a command that opened it in blocking mode would
  // hang the test instead of failing it.
  for (const auto& r : reads) {
    SCOPED_TRACE(r.cmd);
    const DoorAnswer answer = invoke(r.cmd, r.args);
    EXPECT_TRUE(answer.refused());
    // Compared by its ending, which leaves room for a command to put its own words before the
    // reason.
    EXPECT_TRUE(answer.body.ends_with("Not a regular file")) << answer.body;
  }
  EXPECT_FALSE(fs::exists(exported));
}

// The notices of backups nobody watched reach the page's administrator and
// a client terminal's alike; the backup's answer stays its file name.
TEST_F(BackupCommandsTest, BackupNoticesAreServedToAdministratorsOnBothDoors) {
  EXPECT_EQ(invoke("get_backup_notices").body, "[]");
  // This folder is never created, so the backup succeeds while its external copy cannot be made.
  const fs::path missing = dir_.path() / "usb";
  const DoorAnswer made = invoke("backup_now", {{"externalPath", missing.string()}});
  ASSERT_TRUE(made.ok()) << made.body;
  const std::string name = nlohmann::json::parse(made.body).get<std::string>();

  const nlohmann::json notices = nlohmann::json::parse(invoke("get_backup_notices").body);
  ASSERT_EQ(notices.size(), 1u) << notices;
  EXPECT_EQ(notices[0]["kind"], "copy_not_made");
  EXPECT_EQ(notices[0]["text"].get<std::string>(),
            "The backup \"" + name + "\" was made, but no copy was put in \"" + missing.string() +
                "\": that folder does not exist. Plug in the drive that holds it, or create the "
                "folder; the next backup is copied there.");
  EXPECT_TRUE(notices[0]["at"].is_string());
  // The network must serve the same notices that the page read, which also shows that reading them
  // does not use them up. A signed-in cashier gets 403 for the same call.
  const DoorAnswer served = net_text("get_backup_notices", "{}", admin_);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(nlohmann::json::parse(served.body), notices);
  EXPECT_EQ(net_text("get_backup_notices", "{}", testing::signed_in(2, "CASHIER")).status, 403);
}

TEST_F(BackupCommandsTest, NetworkServesTheListButNeverTouchesThisMachinesPaths) {
  const fs::path folder = dir_.path() / "server-folder";
  fs::create_directories(folder);
  const DoorAnswer made = net("backup_now", {{"external_path", folder.string()}}, admin_);
  ASSERT_EQ(made.status, 200) << made.body;
  // The request named an existing folder, yet nothing was copied there: over the network the
  // backup is made and the external path has no effect.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(net_text("list_backups", "", admin_).status, 200);
  EXPECT_EQ(net_text("backup_now", "null", admin_).status, 400);
  // Both commands take a path on the server's own disk. Even an administrator is refused, and the
  // empty arguments draw no complaint of their own: the answer is about the command.
  for (const char* local_only : {"export_backup_file", "restore_from_file_path"}) {
    const DoorAnswer refused = net_text(local_only, "{}", admin_);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body,
              std::string("Command ") + local_only + " is not exposed over local network server");
  }
}

}  // namespace
}  // namespace qs::commands
