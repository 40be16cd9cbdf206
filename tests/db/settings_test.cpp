/*
 * Checks how settings are read and written, mostly against a database already filled with the
 * defaults. Two kinds of reader are told apart: the single-key ones turn whatever they cannot read
 * into "no value" or the caller's fallback, while the one that lists all settings leaves such rows
 * out but reports a failed query. The write tests fix the clock first, then look at the stored
 * rows, so that value and timestamp are both known exactly. The last tests cover a write that
 * fails partway and a very large value.
 */
#include "db/settings.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "db/default_settings.h"
#include "support/doors.h"
#include "support/initialized_database.h"

namespace qs::db {
namespace {

using qs::testing::query_text;

// A UTC moment on one fixed day. The odd 123 ms show that stamps keep milliseconds: at(9, 15) is
// stored as "2026-03-01T09:15:00.123+00:00".
SystemTime at(int hour, int minute) {
  using namespace std::chrono;
  return sys_days{year{2026} / 3 / 1} + hours{hour} + minutes{minute} + milliseconds{123};
}

class SettingsTest : public qs::testing::InitializedDatabaseTest {};

TEST_F(SettingsTest, FreshDatabaseListsEveryDefault) {
  auto all = get_settings(this->conn());
  ASSERT_TRUE(all.ok()) << all.error().text;
  // Catches a setting beyond the defaults, which the loop below, looking up listed keys only,
  // would pass over.
  EXPECT_EQ(all->size(), kDefaultSettingCount);
  for (const DefaultSetting& setting : default_settings) {
    const auto it = all->find(std::string(setting.key));
    ASSERT_NE(it, all->end()) << setting.key;
    EXPECT_EQ(it->second, setting.value) << setting.key;
  }
}

TEST_F(SettingsTest, ReadersFallBackOnEveryUnreadableValue) {
  auto& conn = this->conn();
  // Each bad row is unreadable in its own way. In X'C328' the byte C3 opens a two-byte UTF-8
  // sequence that 28 cannot continue; the cast makes it TEXT, so only its encoding is wrong, not
  // its type.
  ASSERT_TRUE(
      execute_sql(conn,
                  "INSERT INTO settings (key, value, updated_at) VALUES "
                  "('null_value', NULL, 't'), ('blob', X'35', 't'), "
                  "('bad_utf8', CAST(X'C328' AS TEXT), 't'), ('empty', '', 't'), "
                  "('accented', 'caf\xC3\xA9', 't'), ('gdrive_access_token', 'sealed', 't'), "
                  "('gdrive_refresh_token', 'sealed', 't')")
          .ok());

  EXPECT_EQ(get_setting(conn, "setup_complete"), "false");
  // Empty text is a value of its own, not a missing one.
  EXPECT_EQ(get_setting(conn, "empty"), "");
  EXPECT_EQ(get_setting(conn, "accented"), "caf\xC3\xA9");
  for (const char* key : {"missing", "null_value", "blob", "bad_utf8"}) {
    EXPECT_EQ(get_setting(conn, key), std::nullopt) << key;
    EXPECT_EQ(get_setting_or(conn, key, "dflt"), "dflt") << key;
  }
  EXPECT_EQ(get_setting_or(conn, "setup_complete", "dflt"), "false");

  auto all = get_settings(this->conn());
  ASSERT_TRUE(all.ok()) << all.error().text;
  EXPECT_EQ(all->at("setup_complete"), "false");
  EXPECT_EQ(all->at("empty"), "");
  EXPECT_EQ(all->at("accented"), "caf\xC3\xA9");
  // Unreadable rows and the sealed secrets are left out.
  for (const char* key :
       {"null_value", "blob", "bad_utf8", "gdrive_access_token", "gdrive_refresh_token"}) {
    EXPECT_FALSE(all->contains(key)) << key;
  }
  // The readers on the native side still see the secrets.
  EXPECT_EQ(get_setting(conn, "gdrive_refresh_token"), "sealed");
}

// A plain TEST, since the fixture would create the tables: here the settings table does not exist.
TEST(SettingsReaders, NeverFailOnABrokenDatabase) {
  qs::testing::TempDir dir;
  auto conn = Connection::open(dir.file("empty.db"));
  ASSERT_TRUE(conn.ok());
  EXPECT_EQ(get_setting(*conn, "currency_code"), std::nullopt);
  EXPECT_EQ(get_setting_or(*conn, "currency_code", "AED"), "AED");
  auto all = get_settings(*conn);
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error().text, "no such table: settings");
}

TEST_F(SettingsTest, UpdateSettingInsertsThenReplacesWithNewTimestamp) {
  {
    ScopedClockOverride clock([] { return at(9, 15); });
    ASSERT_TRUE(update_setting(this->conn(), "brand_new", "one").ok());
  }
  auto& conn = this->conn();
  EXPECT_EQ(query_text(conn, "SELECT value FROM settings WHERE key = 'brand_new'"), "one");
  EXPECT_EQ(query_text(conn, "SELECT updated_at FROM settings WHERE key = 'brand_new'"),
            "2026-03-01T09:15:00.123+00:00");
  {
    ScopedClockOverride clock([] { return at(10, 0); });
    // Empty text replaces "one" and the row stays; the later clock shows that the stamp is renewed
    // too.
    ASSERT_TRUE(update_setting(this->conn(), "brand_new", "").ok());
  }
  EXPECT_EQ(query_text(conn, "SELECT value FROM settings WHERE key = 'brand_new'"), "");
  EXPECT_EQ(query_text(conn, "SELECT updated_at FROM settings WHERE key = 'brand_new'"),
            "2026-03-01T10:00:00.123+00:00");
}

TEST_F(SettingsTest, UpdateSettingsWritesAllWithOneTimestamp) {
  const int64_t before = count("SELECT count(*) FROM settings");
  ASSERT_TRUE(update_settings(this->conn(), {}).ok());
  EXPECT_EQ(count("SELECT count(*) FROM settings"), before);

  {
    ScopedClockOverride clock([] { return at(11, 30); });
    // One call mixes both cases: currency_code replaces a default, the k keys are new rows.
    ASSERT_TRUE(update_settings(this->conn(),
                                {{"currency_code", "USD"}, {"k1", "a"}, {"k2", ""}, {"k3", "c"}})
                    .ok());
  }
  auto& conn = this->conn();
  EXPECT_EQ(get_setting(conn, "currency_code"), "USD");
  EXPECT_EQ(get_setting(conn, "k2"), "");
  // Reaches 4 only if all four rows carry the same stamp.
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key IN ('currency_code', 'k1', 'k2', 'k3') "
                  "AND updated_at = '2026-03-01T11:30:00.123+00:00'"),
            4);
}

TEST_F(SettingsTest, UpdateSettingsKeepsNothingOfAFailedCall) {
  auto& conn = this->conn();
  // ABORT undoes just the failing statement, so rows written earlier in the transaction vanish
  // only if that is rolled back.
  ASSERT_TRUE(execute_sql(conn,
                          "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'zzz' "
                          "BEGIN SELECT RAISE(ABORT, 'refused zzz'); END")
                  .ok());
  // Map order is by key, so "aaa" and "currency_code" are written before
  // "zzz" fails; the command's one transaction takes them back.
  const auto reply = qs::testing::Doors(path()).invoke_text(
      "update_settings", R"({"settings":{"aaa":"1","currency_code":"EUR","zzz":"2"}})");
  ASSERT_TRUE(reply.refused());
  EXPECT_EQ(reply.body, "refused zzz");
  // Both kinds of write are undone: the new key is gone and the replaced one has its default
  // again.
  EXPECT_EQ(get_setting(conn, "aaa"), std::nullopt);
  EXPECT_EQ(get_setting(conn, "currency_code"), "AED");
}

TEST_F(SettingsTest, CompanyLogoIsStoredWholeAndEmptyTextRemovesIt) {
  // 22 characters of prefix and 2,097,152 of data; comparing the whole text below would show any
  // cut.
  const std::string logo = "data:image/png;base64," + std::string(2 * 1024 * 1024, 'A');
  ASSERT_TRUE(save_company_logo(this->conn(), logo).ok());
  auto& conn = this->conn();
  EXPECT_EQ(get_setting(conn, "company_logo"), logo);
  ASSERT_TRUE(save_company_logo(this->conn(), "").ok());
  EXPECT_EQ(query_text(conn, "SELECT value FROM settings WHERE key = 'company_logo'"), "");
}

}  // namespace
}  // namespace qs::db
