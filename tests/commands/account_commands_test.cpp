// Settings, account, set-up and audit commands through both doors, against a
// real database: argument keys, refusals and result shapes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/doors.h"
#include "support/initialized_database.h"

namespace qs::commands {
namespace {

using qs::testing::query_text;

class AccountCommandsTest : public qs::testing::InitializedDatabaseTest {
 protected:
  InvokeContext ctx() const { return InvokeContext{.db_path = path()}; }

  // The page's reply as "ok: <json>" or "rejected: <text>".
  std::string page(std::string_view name, std::string_view args) {
    InvokeReply r = handle_invoke(ctx(), name, args);
    return (r.status == InvokeStatus::kOk ? "ok: " : "rejected: ") + r.body;
  }
  // The network's reply as "<status> <body>".
  std::string net(std::string_view cmd, std::string_view args) {
    NetworkReply r = dispatch_network_command(ctx(), cmd, args);
    return std::to_string(r.status) + " " + r.body;
  }
};

TEST_F(AccountCommandsTest, SetUpSignInAndAccountShapes) {
  EXPECT_EQ(page("is_first_run", ""), "ok: true");
  EXPECT_EQ(net("is_first_run", R"("anything")"), "200 true");
  EXPECT_EQ(
      page("complete_setup",
           R"({"settings":{"company_name":"Shop"},"adminName":"Boss","adminPassword":"pw1"})"),
      "ok: null");
  EXPECT_EQ(page("is_first_run", "{}"), "ok: false");
  EXPECT_EQ(net("complete_setup", R"({"settings":{},"admin_name":"X","admin_password":"y"})"),
            "500 Setup has already been completed");

  EXPECT_EQ(page("login", R"({"username":"admin","password":"pw1"})"),
            R"(ok: {"id":1,"username":"admin","role":"ADMIN","name":"Boss","phone":null})");
  EXPECT_EQ(net("login", R"(["admin","pw1"])"),
            R"(200 {"id":1,"name":"Boss","phone":null,"role":"ADMIN","username":"admin"})");
  EXPECT_EQ(page("login", R"({"username":"admin","password":"nope"})"),
            "rejected: Invalid username or password");
  EXPECT_EQ(net("login", R"({"username":"admin","password":"nope"})"),
            "500 Invalid username or password");

  EXPECT_EQ(page("create_user",
                 R"({"name":"Zoe","username":"zoe","passwordCleartext":"z1","role":"CASHIER",
                     "mobile":"050","email":null})"),
            "ok: null");
  EXPECT_EQ(page("list_users", ""),
            R"(ok: [{"id":1,"name":"Boss","username":"admin","mobile":null,"email":null,)"
            R"("role":"ADMIN","is_active":true,"is_system":true},{"id":2,"name":"Zoe",)"
            R"("username":"zoe","mobile":"050","email":null,"role":"CASHIER","is_active":true,)"
            R"("is_system":false}])");
  EXPECT_EQ(net("list_users", ""),
            R"(200 [{"email":null,"id":1,"is_active":true,"is_system":true,"mobile":null,)"
            R"("name":"Boss","role":"ADMIN","username":"admin"},{"email":null,"id":2,)"
            R"("is_active":true,"is_system":false,"mobile":"050","name":"Zoe","role":"CASHIER",)"
            R"("username":"zoe"}])");

  EXPECT_EQ(net("change_user_password", R"({"id":2,"newPasswordCleartext":"z2"})"), "200 null");
  EXPECT_EQ(page("login", R"({"username":"zoe","password":"z2"})"),
            R"(ok: {"id":2,"username":"zoe","role":"CASHIER","name":"Zoe","phone":"050"})");
  EXPECT_EQ(page("update_user", R"({"id":2,"name":"Zoe B","role":"MANAGER","isActive":false})"),
            "ok: null");
  EXPECT_EQ(page("login", R"({"username":"zoe","password":"z2"})"),
            "rejected: This account has been deactivated");
  EXPECT_EQ(net("update_user", R"({"id":1,"name":"Boss","role":"ADMIN","is_active":false})"),
            "500 Cannot deactivate system accounts");
  EXPECT_EQ(net("create_user", R"({"name":"Al","username":"al","password_cleartext":"a",
                                   "role":"DRIVER"})"),
            "200 null");
  EXPECT_EQ(net("create_user", R"({"name":"Al","username":"al","password_cleartext":"a",
                                   "role":"DRIVER"})"),
            "500 UNIQUE constraint failed: users.username");
}

TEST_F(AccountCommandsTest, AccountArgumentFaults) {
  const std::pair<std::string, std::string> page_cases[] = {
      {R"(create_user {"username":"u","passwordCleartext":"p"})",
       "rejected: invalid args `name` for command `create_user`: command create_user missing "
       "required key name"},
      {R"(create_user {"name":"n","username":"u","password_cleartext":"p","role":"R"})",
       "rejected: invalid args `passwordCleartext` for command `create_user`: command "
       "create_user missing required key passwordCleartext"},
      {R"(update_user {"id":2,"name":"n","role":"R","isActive":1})",
       "rejected: invalid args `isActive` for command `update_user`: invalid type: integer `1`, "
       "expected a boolean"},
      {R"(change_user_password {"id":"2","newPasswordCleartext":"x"})",
       R"(rejected: invalid args `id` for command `change_user_password`: invalid type: string "2", expected i64)"},
      {R"(complete_setup {"settings":{"tax_rate":500},"adminName":"a","adminPassword":"b"})",
       "rejected: invalid args `settings` for command `complete_setup`: invalid type: integer "
       "`500`, expected a string"},
      {R"(login {"username":"admin"})",
       "rejected: invalid args `password` for command `login`: command login missing required "
       "key password"},
  };
  for (const auto& [call, want] : page_cases) {
    const auto space = call.find(' ');
    EXPECT_EQ(page(call.substr(0, space), call.substr(space + 1)), want) << call;
  }
  const std::pair<std::string, std::string> net_cases[] = {
      {R"(create_user {"name":"n","username":"u","password_cleartext":"p"})",
       "400 missing field `role`"},
      {R"(update_user {"id":2,"name":"n","role":"R"})", "400 missing field `is_active`"},
      {R"(update_user {"id":2,"name":"n","role":"R","is_active":1})",
       "400 invalid type: integer `1`, expected a boolean"},
      {R"(change_user_password {"id":2})", "400 missing field `new_password_cleartext`"},
      {R"(change_user_password {"id":2,"new_password_cleartext":"a","newPasswordCleartext":"b"})",
       "400 duplicate field `new_password_cleartext`"},
      {R"(complete_setup {"settings":{"tax_rate":500},"admin_name":"a","admin_password":"b"})",
       "400 invalid type: integer `500`, expected a string"},
      {"login null", "400 invalid type: null, expected struct Args"},
      {R"(login ["admin"])", "400 invalid length 1, expected struct Args with 2 elements"},
  };
  for (const auto& [call, want] : net_cases) {
    const auto space = call.find(' ');
    EXPECT_EQ(net(call.substr(0, space), call.substr(space + 1)), want) << call;
  }
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'setup_complete'"), "false");
}

TEST_F(AccountCommandsTest, Settings) {
  EXPECT_EQ(page("update_setting", R"({"key":"k1","value":""})"), "ok: null");
  EXPECT_EQ(net("update_setting", R"(["k2","v2"])"), "200 null");
  EXPECT_EQ(page("update_settings", R"({"settings":{"a":"1","b":"2"}})"), "ok: null");
  EXPECT_EQ(net("update_settings", R"({"settings":{}})"), "200 null");
  EXPECT_EQ(page("save_company_logo", R"({"base64Data":"data:image/png;base64,AAAA"})"),
            "ok: null");
  EXPECT_EQ(net("save_company_logo", R"({"base64Data":"data:x"})"), "200 null");

  for (const char* args : {"", "null", R"("text")", "[1]"}) {
    NetworkReply r = dispatch_network_command(ctx(), "get_settings", args);
    ASSERT_EQ(r.status, 200) << args;
    auto settings = nlohmann::json::parse(r.body);
    EXPECT_EQ(settings["k1"], "");
    EXPECT_EQ(settings["k2"], "v2");
    EXPECT_EQ(settings["a"], "1");
    EXPECT_EQ(settings["company_logo"], "data:x");
    EXPECT_EQ(settings["company_name"], "My Laundry");
  }
  InvokeReply local = handle_invoke(ctx(), "get_settings", "");
  ASSERT_EQ(local.status, InvokeStatus::kOk);
  EXPECT_EQ(nlohmann::json::parse(local.body),
            nlohmann::json::parse(net("get_settings", "").substr(4)));

  const std::pair<std::string, std::string> net_cases[] = {
      {R"(update_setting {"key":"k"})", "400 missing field `value`"},
      {R"(update_setting {"key":"k","value":5})",
       "400 invalid type: integer `5`, expected a string"},
      {R"(update_setting ["k"])", "400 invalid length 1, expected struct Args with 2 elements"},
      {R"(update_setting ["k","v","w"])", "400 invalid length 3, expected fewer elements in array"},
      {R"(update_settings {"settings":{"a":"9","tax_rate":500}})",
       "400 invalid type: integer `500`, expected a string"},
      {R"(update_settings {"settings":[]})", "400 invalid type: sequence, expected a map"},
      {R"(update_settings [])", "400 invalid length 0, expected struct Args with 1 element"},
      {R"(save_company_logo {"base64_data":"x","base64Data":"y"})",
       "400 duplicate field `base64_data`"},
      {R"(save_company_logo {"base64Data":"y","base64_data":"x"})",
       "400 duplicate field `base64_data`"},
      {R"(list_audit_logs {"limit":100})", "400 missing field `offset`"},
  };
  for (const auto& [call, want] : net_cases) {
    const auto space = call.find(' ');
    EXPECT_EQ(net(call.substr(0, space), call.substr(space + 1)), want) << call;
  }
  // The sealed drive tokens are never written through the settings commands.
  EXPECT_EQ(page("update_setting", R"({"key":"gdrive_access_token","value":"plain"})"),
            "rejected: Setting gdrive_access_token cannot be changed from the settings");
  EXPECT_EQ(net("update_settings", R"({"settings":{"a":"7","gdrive_refresh_token":"plain"}})"),
            "500 Setting gdrive_refresh_token cannot be changed from the settings");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'a'"), "1");
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key LIKE 'gdrive_%_token'"), 0);

  EXPECT_EQ(page("list_audit_logs", R"({"limit":50})"),
            "rejected: invalid args `offset` for command `list_audit_logs`: command "
            "list_audit_logs missing required key offset");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'a'"), "1");
}

TEST_F(AccountCommandsTest, AKeyWrittenTwiceIsTheLaterOnThePageAndRefusedOnTheNetwork) {
  EXPECT_EQ(page("update_setting", R"({"key":"k","value":"first","value":"second"})"), "ok: null");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'k'"), "second");
  // The earlier value is not read, whatever it holds.
  EXPECT_EQ(page("update_setting", R"({"key":"k","value":5,"value":"third"})"), "ok: null");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'k'"), "third");
  EXPECT_EQ(page("update_setting", R"({"key":"k","value":"fourth","value":null})"),
            "rejected: invalid args `value` for command `update_setting`: invalid type: null, "
            "expected a string");

  EXPECT_EQ(net("update_setting", R"({"key":"k","value":"first","value":"second"})"),
            "400 duplicate field `value`");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'k'"), "third");
}

TEST_F(AccountCommandsTest, AuditLogShapes) {
  exec(
      "INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, created_at) "
      "VALUES ('PAYMENT_RECORDED', 'payment', 7, 1, '{}', '2026-01-02T03:04:05+00:00'), "
      "('NOTE', NULL, NULL, NULL, NULL, '2026-01-03T00:00:00+00:00')");
  EXPECT_EQ(page("list_audit_logs", R"({"limit":10,"offset":0})"),
            R"(ok: [{"id":2,"action":"NOTE","entity_type":null,"entity_id":null,"user_id":null,)"
            R"("username":null,"details":null,"created_at":"2026-01-03T00:00:00+00:00"},)"
            R"({"id":1,"action":"PAYMENT_RECORDED","entity_type":"payment","entity_id":7,)"
            R"("user_id":1,"username":"admin","details":"{}",)"
            R"("created_at":"2026-01-02T03:04:05+00:00"}])");
  EXPECT_EQ(net("list_audit_logs", R"([1,1])"),
            R"(200 [{"action":"PAYMENT_RECORDED","created_at":"2026-01-02T03:04:05+00:00",)"
            R"("details":"{}","entity_id":7,"entity_type":"payment","id":1,"user_id":1,)"
            R"("username":"admin"}])");
}

TEST(AccountCommandsState, MissingDatabasePath) {
  InvokeReply page = handle_invoke(InvokeContext{}, "login", R"({"username":"a","password":"b"})");
  EXPECT_EQ(page.status, InvokeStatus::kRejected);
  EXPECT_EQ(page.body,
            "state `dbState` for command `login` is not registered: the database path is not set "
            "up yet");
  NetworkReply net = dispatch_network_command(InvokeContext{}, "get_settings", "null");
  EXPECT_EQ(net.status, 500);
  EXPECT_EQ(net.body,
            "state `dbPath` for command `get_settings` is not registered: the database path is "
            "not set up yet");
}

}  // namespace
}  // namespace qs::commands
