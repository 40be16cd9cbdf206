#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backup_fixture.h"
#include "support/doors.h"

namespace qs::commands {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;

class BackupCommandsTest : public BackupTest {
 protected:
  // The network's calls come from a signed-in administrator.
  InvokeContext ctx() const {
    return InvokeContext{db_path(), nullptr, nullptr, ActingUser{1, "ADMIN"}};
  }
  InvokeReply page(std::string_view cmd, const nlohmann::json& args) {
    return handle_invoke(ctx(), cmd, args.dump());
  }
};

TEST_F(BackupCommandsTest, PageCreatesListsExportsRestoresAndDeletes) {
  const InvokeReply made = page("backup_now", {{"externalPath", ""}});
  ASSERT_EQ(made.status, InvokeStatus::kOk) << made.body;
  const std::string name = nlohmann::json::parse(made.body).get<std::string>();

  const InvokeReply list = page("list_backups", nlohmann::json::object());
  ASSERT_EQ(list.status, InvokeStatus::kOk);
  EXPECT_TRUE(list.body.starts_with(R"([{"filename":")" + name + R"(","size_bytes":)"))
      << list.body;

  const fs::path exported = dir_.path() / "exported.zip";
  EXPECT_EQ(page("export_backup_file", {{"filename", name},
                                        {"destinationPath", exported.string()},
                                        {"destination_path", exported.string()}})
                .body,
            "null");
  EXPECT_TRUE(fs::exists(exported));
  EXPECT_EQ(page("restore_backup", {{"filename", name}}).body, "null");
  EXPECT_EQ(page("restore_from_file_path",
                 {{"filePath", exported.string()}, {"file_path", exported.string()}})
                .body,
            "null");
  EXPECT_EQ(page("delete_backup", {{"filename", name}}).body, "null");

  const InvokeReply missing = page("restore_backup", {{"filename", "../database/laundry.db"}});
  EXPECT_EQ(missing.status, InvokeStatus::kRejected);
  EXPECT_EQ(missing.body, "Backup file does not exist");
}

TEST_F(BackupCommandsTest, NetworkServesTheListButNeverTouchesThisMachinesPaths) {
  const fs::path folder = dir_.path() / "server-folder";
  fs::create_directories(folder);
  const NetworkReply made = dispatch_network_command(
      ctx(), "backup_now", nlohmann::json{{"external_path", folder.string()}}.dump());
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(dispatch_network_command(ctx(), "list_backups", "").status, 200);
  EXPECT_EQ(dispatch_network_command(ctx(), "backup_now", "null").status, 400);
  for (const char* local_only : {"export_backup_file", "restore_from_file_path"}) {
    const NetworkReply refused = dispatch_network_command(ctx(), local_only, "{}");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body,
              std::string("Command ") + local_only + " is not exposed over local network server");
  }
}

}  // namespace
}  // namespace qs::commands
