// A database laid out as the program lays it out (<folder>/database/
// laundry.db beside <folder>/backups), a fake provider named by the
// installation values, and a fixed machine identity for the sealed tokens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "backup/machine_identity.h"
#include "db/settings.h"
#include "fake_google.h"
#include "gdrive/drive_config.h"
#include "support/fake_machine_identity.h"
#include "support/initialized_database.h"
#include "support/temp_dir.h"

namespace qs::testing {

class GdriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "database");
    std::filesystem::create_directories(dir_.path() / "backups");
    conn_ = open_test_database(db_path());
    ASSERT_TRUE(conn_.has_value());
    const Status status = db::init_database(*conn_);
    ASSERT_TRUE(status.ok()) << status.error().text;
  }

  std::string db_path() const { return (dir_.path() / "database" / "laundry.db").string(); }
  db::Connection& conn() { return *conn_; }

  // The installation's endpoints. A call waits up to kPatience for the
  // fake's answers; for `answer` hang(), whose answer never comes, a
  // transfer stalled for a second ends the call.
  gdrive::DriveConfig config(const CannedAnswer& answer = {}) const {
    gdrive::DriveConfig c = gdrive::drive_config();
    c.limits = answer.kind == CannedAnswer::Kind::kHang ? stall_limits() : patient_limits();
    return c;
  }

  void write_backup(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.path() / "backups" / name, std::ios::binary) << bytes;
  }

  std::optional<std::string> setting(std::string_view key) { return db::get_setting(*conn_, key); }

  void put_setting(std::string_view key, std::string_view value) {
    const Status s = db::update_setting(*conn_, key, value);
    ASSERT_TRUE(s.ok()) << s.error().text;
  }

  FakeGoogle google_;
  TempDir dir_;
  ScopedInstallValues install_{with_backup_key_values(google_.install_values())};
  FakeMachineIdentity machine_{test_machine()};
  backup::ScopedMachineIdentitySource identity_{machine_};
  std::optional<db::Connection> conn_;
};

}  // namespace qs::testing
