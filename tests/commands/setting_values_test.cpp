// The settings that hold numbers are values like any other: the tax rate
// from 0 to 100 %, the delivery charge and the surcharges from 0 to the
// amount bound, held at the set-up wizard, at update_setting and
// update_settings, and at the start and the restore, which keep a value an
// earlier build took, log it and read the default in its place.
#include <gtest/gtest.h>

#include <string>

#include "commands/shop_rows_fixture.h"
#include "db/init_database.h"
#include "db/settings.h"

namespace qs::testing {
namespace {

struct SettingCase {
  const char* key;
  const char* value;
  std::string refusal;  // "" when the value is stored
};

const std::string kRate =
    ": it is a whole number of hundredths of a percent from 0 to 10000 (100 %)";
const std::string kCharge = ": it is a whole number of minor units (cents) from 0 to 1000000000000";
const std::string kSurcharge =
    ": it is a whole number of hundredths of a percent (minor units for a fixed surcharge) from 0 "
    "to 1000000000000";

const SettingCase kCases[] = {
    {"tax_rate", "0", ""},
    {"tax_rate", "10000", ""},
    {"tax_rate", "15000", "The tax rate cannot be \"15000\"" + kRate},
    {"tax_rate", "-500", "The tax rate cannot be \"-500\"" + kRate},
    {"tax_rate", "1e400", "The tax rate cannot be \"1e400\"" + kRate},
    {"tax_rate", "5.0", "The tax rate cannot be \"5.0\"" + kRate},
    {"default_delivery_charge", "0", ""},
    {"default_delivery_charge", "1000000000000", ""},
    {"default_delivery_charge", "-5", "The delivery charge cannot be \"-5\"" + kCharge},
    {"default_delivery_charge", "1000000000001",
     "The delivery charge cannot be \"1000000000001\"" + kCharge},
    {"express_surcharge_pct", "10000", ""},
    {"express_surcharge_pct", "-1", "The express surcharge cannot be \"-1\"" + kSurcharge},
    {"urgent_surcharge_pct", "20000", ""},
    {"urgent_surcharge_pct", "", "The urgent surcharge cannot be \"\"" + kSurcharge},
    {"company_name", "-500", ""},
};

class SettingValuesTest : public ShopRowsTest {};

TEST_F(SettingValuesTest, EveryWayInRefusesAValueOutOfItsRange) {
  for (const SettingCase& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    const std::string before =
        scalar(std::string("SELECT value FROM settings WHERE key = '") + c.key + "'");
    const std::string refusal = c.refusal.empty() ? "" : c.refusal + db::kSettingNotSavedText;
    const Json one = {{"key", c.key}, {"value", c.value}};
    const Json map = {{c.key, c.value}};
    struct Way {
      const char* cmd;
      Json args;
    } ways[] = {
        {"update_setting", one},
        {"update_settings", {{"settings", map}}},
        // The wizard, on a shop not yet set up.
        {"complete_setup", {{"settings", map}, {"adminName", "Boss"}, {"adminPassword", "pw1"}}},
    };
    for (const Way& way : ways) {
      sql("UPDATE settings SET value = 'false' WHERE key = 'setup_complete'");
      const DoorAnswer answer = invoke(way.cmd, way.args);
      if (refusal.empty()) {
        EXPECT_TRUE(answer.ok()) << way.cmd << ": " << answer.body;
        EXPECT_EQ(scalar(std::string("SELECT value FROM settings WHERE key = '") + c.key + "'"),
                  c.value)
            << way.cmd;
        sql(std::string("UPDATE settings SET value = '") + before + "' WHERE key = '" + c.key +
            "'");
      } else {
        EXPECT_FALSE(answer.ok()) << way.cmd;
        EXPECT_EQ(answer.body, refusal) << way.cmd;
        EXPECT_EQ(scalar(std::string("SELECT value FROM settings WHERE key = '") + c.key + "'"),
                  before)
            << way.cmd;
      }
    }
  }
}

// A value an earlier build stored out of its range is kept and logged at the
// start and at the restore alike; orders take the default in its place, so
// none carries a negative tax or charge.
TEST_F(SettingValuesTest, TheStartAndTheRestoreKeepAndLogAValueOutOfRange) {
  {
    auto conn = open();
    char* error = nullptr;
    const std::string held =
        "UPDATE settings SET value = '-500' WHERE key = 'tax_rate'; UPDATE settings SET value = "
        "'-5' WHERE key = 'default_delivery_charge'; PRAGMA user_version = 11";
    ASSERT_EQ(sqlite3_exec(conn.handle(), held.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
  }
  {
    auto conn = open();
    const Status started = db::init_database(conn);
    ASSERT_TRUE(started.ok()) << started.error().text;
  }
  const std::string logged =
      "SELECT group_concat(details, ' | ') FROM (SELECT details FROM audit_logs WHERE action = "
      "'VALUE_NOT_READABLE' AND entity_type = 'settings' ORDER BY details)";
  const std::string expected =
      "{\"column\":\"value\",\"value\":\"-5\",\"reason\":\"The delivery charge cannot be "
      "\\\"-5\\\"" +
      kCharge +
      "\"} | {\"column\":\"value\",\"value\":\"-500\",\"reason\":\"The tax rate cannot be "
      "\\\"-500\\\"" +
      kRate + "\"}";
  EXPECT_EQ(scalar(logged), expected);
  EXPECT_EQ(scalar("SELECT value FROM settings WHERE key = 'tax_rate'"), "-500");

  const Json order = call("create_order", {{"input", order_input(50, {line(1, 10000)})}});
  const std::string id = std::to_string(order["order_id"].get<int64_t>());
  EXPECT_EQ(scalar("SELECT tax_rate FROM orders WHERE id = " + id), "500");
  EXPECT_EQ(call("get_pos_init_data")["settings"]["default_delivery_charge_cents"], 500);

  sql("DELETE FROM audit_logs WHERE action = 'VALUE_NOT_READABLE'");
  const Status restored = restore_copy();
  ASSERT_TRUE(restored.ok()) << restored.error().text;
  EXPECT_EQ(scalar(logged), expected);
}

}  // namespace
}  // namespace qs::testing
