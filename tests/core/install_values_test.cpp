/*
 * Checks reading the installation file through real files in a temporary directory. Each case
 * starts from one complete document, changes or removes a single key, writes it out and reads it
 * back, so a refusal can be traced to that key. A tracking address of the wrong form and a missing
 * one give different error texts, and both name the file's path.
 */
#include "core/install_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace qs {
namespace {

nlohmann::json complete_file() {
  return {{"admin_initial_password", "pw"},
          {"machine_id_salt", "salt"},
          {"backup_key_fallback_text", "fallback"},
          {"backup_key_position_multiplier", 7},
          {"gdrive_client_id", "id"},
          {"gdrive_client_secret", "secret"},
          {"gdrive_auth_url", "https://a"},
          {"gdrive_token_url", "https://t"},
          {"gdrive_userinfo_url", "https://u"},
          {"gdrive_scopes", "drive"},
          {"gdrive_api_url", "https://api"},
          {"gdrive_upload_url", "https://up"},
          {"tracking_base_url", "https://track.shop.example"}};
}

Result<InstallValues> read_written(const testing::TempDir& dir, const nlohmann::json& doc) {
  const std::string path = dir.file("sudvance-install.json");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // read. Opening it also empties the file, which lets one directory serve many cases.
  std::ofstream(path) << doc.dump();
  return read_install_values(path);
}

TEST(InstallValuesTest, ReadsTheTrackingSite) {
  testing::TempDir dir;
  auto values = read_written(dir, complete_file());
  ASSERT_TRUE(values.ok()) << values.error().text;
  EXPECT_EQ(values->tracking_base_url, "https://track.shop.example");
  EXPECT_EQ(values->backup_key_position_multiplier, 7);
}

TEST(InstallValuesTest, TrackingSiteMustBeAnHttpsOrigin) {
  testing::TempDir dir;
  // Must match the name read_written uses, since the expected errors quote this path.
  const std::string path = dir.file("sudvance-install.json");
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://track.shop.example", true},
      {"https://track-2.shop.example:8443", true},
      {"http://track.shop.example", false},
      {"https://track.shop.example/", false},
      {"https://track.shop.example/track", false},
      {"https://user@track.shop.example", false},
      {"https://track.shop.example?x=1", false},
      {"https://track.shop.example:", false},
      {"https://track.shop.example:123456", false},
      {"https://<b>x</b>", false},
      {"https://", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    nlohmann::json doc = complete_file();
    doc["tracking_base_url"] = c.url;
    auto values = read_written(dir, doc);
    EXPECT_EQ(values.ok(), c.ok) << c.url;
    // The check above does not stop the test, so the error is read only if there is one; a wrongly
    // accepted address is already reported.
    if (!c.ok && !values.ok()) {
      EXPECT_EQ(values.error().text,
                "Installation file " + path +
                    " has no https origin (https://host) in \"tracking_base_url\"");
    }
  }
  nlohmann::json missing = complete_file();
  missing.erase("tracking_base_url");
  auto values = read_written(dir, missing);
  ASSERT_FALSE(values.ok());
  EXPECT_EQ(values.error().text,
            "Installation file " + path + " lacks the text \"tracking_base_url\"");
}

}  // namespace
}  // namespace qs
