// Settings, account, set-up and audit commands through both doors, against a
// real database: argument keys, refusals and result shapes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/doors.h"
#include "support/initialized_database.h"

namespace qs::commands {
namespace {

using qs::testing::DoorAnswer;
using qs::testing::Doors;
using qs::testing::in_network_order;
using qs::testing::OrderedJson;
using qs::testing::query_text;

// Both doors and the test's own queries through conn() look at one real database, so a test can
// send a call through either door and then check in SQL what was written.
class AccountCommandsTest : public qs::testing::InitializedDatabaseTest, public Doors {
 protected:
  // The base set-up runs first so that path() is ready to hand to the doors. Without set_db_path
  // each command that needs the database would give the refusal MissingDatabasePath checks.
  void SetUp() override {
    InitializedDatabaseTest::SetUp();
    set_db_path(path());
  }
};

// One long story in which each step builds on those before it: set-up gives the admin with id 1
// its password, and create_user then adds id 2. Moving a step changes the ids, passwords or states
// that later answers expect.
TEST_F(AccountCommandsTest, SetUpSignInAndAccountShapes) {
  EXPECT_EQ(invoke_text("is_first_run", "").line(), "ok: true");
  // The command takes no arguments, so the network door answers even when it is sent a JSON string
  // in their place.
  EXPECT_EQ(net_text("is_first_run", R"("anything")").line(), "200 true");
  // The page writes argument keys in camel case, adminName, where the network call below writes
  // admin_name. No username is sent: the sign-in that follows uses the fixed name admin.
  EXPECT_EQ(invoke_text(
                "complete_setup",
                R"({"settings":{"company_name":"Shop"},"adminName":"Boss","adminPassword":"pw1"})")
                .line(),
            "ok: null");
  EXPECT_EQ(invoke_text("is_first_run", "{}").line(), "ok: false");
  // The arguments are well formed, so the answer is the command's own refusal, a 500, and not the
  // 400 of a bad argument. The pw1 sign-in below shows that this call did not replace the
  // password.
  EXPECT_EQ(
      net_text("complete_setup", R"({"settings":{},"admin_name":"X","admin_password":"y"})").line(),
      "500 Setup has already been completed");

  // The page's answer keeps the record's own field order, and a phone that was not set is sent as
  // null rather than left out.
  EXPECT_EQ(invoke_text("login", R"({"username":"admin","password":"pw1"})").line(),
            R"(ok: {"id":1,"username":"admin","role":"ADMIN","name":"Boss","phone":null})");
  // The network door also takes arguments as an array, in the order username, password. Its answer
  // holds the same fields with the keys in alphabetical order.
  EXPECT_EQ(net_text("login", R"(["admin","pw1"])").line(),
            R"(200 {"id":1,"name":"Boss","phone":null,"role":"ADMIN","username":"admin"})");
  // A refusal by the command has the same sentence at both doors; only the frame differs, rejected
  // on the page and status 500 on the network.
  EXPECT_EQ(invoke_text("login", R"({"username":"admin","password":"nope"})").line(),
            "rejected: Invalid username or password");
  EXPECT_EQ(net_text("login", R"({"username":"admin","password":"nope"})").line(),
            "500 Invalid username or password");

  // The number is sent as mobile and is text, so its leading zero stays. It comes back as mobile
  // from list_users but as phone from login.
  EXPECT_EQ(invoke_text("create_user",
                        R"({"name":"Zoe","username":"zoe","passwordCleartext":"z1","role":"CASHIER",
                     "mobile":"050","email":null})")
                .line(),
            "ok: null");
  // Passwords are in neither record. The set-up's admin has is_system true and a created user has
  // it false, which decides below who may be deactivated.
  EXPECT_EQ(invoke_text("list_users", "").line(),
            R"(ok: [{"id":1,"name":"Boss","username":"admin","mobile":null,"email":null,)"
            R"("role":"ADMIN","is_active":true,"is_system":true},{"id":2,"name":"Zoe",)"
            R"("username":"zoe","mobile":"050","email":null,"role":"CASHIER","is_active":true,)"
            R"("is_system":false}])");
  // Sorting the keys applies inside each record too, while the records themselves stay in the
  // order of their ids.
  EXPECT_EQ(net_text("list_users", "").line(),
            R"(200 [{"email":null,"id":1,"is_active":true,"is_system":true,"mobile":null,)"
            R"("name":"Boss","role":"ADMIN","username":"admin"},{"email":null,"id":2,)"
            R"("is_active":true,"is_system":false,"mobile":"050","name":"Zoe","role":"CASHIER",)"
            R"("username":"zoe"}])");

  // The network door accepts the page's spelling newPasswordCleartext as well as
  // new_password_cleartext. The sign-in with z2 that follows proves the new password was stored.
  EXPECT_EQ(net_text("change_user_password", R"({"id":2,"newPasswordCleartext":"z2"})").line(),
            "200 null");
  EXPECT_EQ(invoke_text("login", R"({"username":"zoe","password":"z2"})").line(),
            R"(ok: {"id":2,"username":"zoe","role":"CASHIER","name":"Zoe","phone":"050"})");
  EXPECT_EQ(
      invoke_text("update_user", R"({"id":2,"name":"Zoe B","role":"MANAGER","isActive":false})")
          .line(),
      "ok: null");
  // The password is right here, so the refusal comes from the account's state and has its own
  // sentence, unlike the one for a wrong password.
  EXPECT_EQ(invoke_text("login", R"({"username":"zoe","password":"z2"})").line(),
            "rejected: This account has been deactivated");
  // User 1 has is_system true. Name and role are sent unchanged, so only the is_active value can
  // cause the refusal.
  EXPECT_EQ(
      net_text("update_user", R"({"id":1,"name":"Boss","role":"ADMIN","is_active":false})").line(),
      "500 Cannot deactivate system accounts");
  // Leaving out mobile and email is accepted, while AccountArgumentFaults shows that a missing
  // role is not.
  EXPECT_EQ(net_text("create_user", R"({"name":"Al","username":"al","password_cleartext":"a",
                                   "role":"DRIVER"})")
                .line(),
            "200 null");
  // The same call again breaks the unique username, and SQLite's own message reaches the caller as
  // a 500.
  EXPECT_EQ(net_text("create_user", R"({"name":"Al","username":"al","password_cleartext":"a",
                                   "role":"DRIVER"})")
                .line(),
            "500 UNIQUE constraint failed: users.username");
}

// Faulty arguments must be refused before the command changes anything, which the two database
// checks at the end confirm.
TEST_F(AccountCommandsTest, AccountArgumentFaults) {
  // The first case lacks both name and role, and only name is reported. The second uses the
  // network's spelling password_cleartext, which the page door does not know, so the key counts as
  // missing.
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
    // Command names hold no space, so the first one divides name from arguments. A case written
    // without a space would send its whole text as both, because npos + 1 is 0.
    const auto space = call.find(' ');
    EXPECT_EQ(invoke_text(call.substr(0, space), call.substr(space + 1)).line(), want) << call;
  }
  // The network's sentences name the field in snake case and leave out the command. The two
  // spellings of one field count as the same field, so sending both is a duplicate even though the
  // keys differ.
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
    EXPECT_EQ(net_text(call.substr(0, space), call.substr(space + 1)).line(), want) << call;
  }
  // The database starts with one user, so a count of 1 means that none of the refused create_user
  // calls added a row.
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
  // Both complete_setup calls were wrong only in a value inside settings, and even so the set-up
  // was not marked as done.
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'setup_complete'"), "false");
}

TEST_F(AccountCommandsTest, Settings) {
  // An empty value is stored as such and is not taken for a missing one; get_settings returns it
  // below.
  EXPECT_EQ(invoke_text("update_setting", R"({"key":"k1","value":""})").line(), "ok: null");
  EXPECT_EQ(net_text("update_setting", R"(["k2","v2"])").line(), "200 null");
  EXPECT_EQ(invoke_text("update_settings", R"({"settings":{"a":"1","b":"2"}})").line(), "ok: null");
  // An empty map is a valid call that changes nothing.
  EXPECT_EQ(net_text("update_settings", R"({"settings":{}})").line(), "200 null");
  EXPECT_EQ(
      invoke_text("save_company_logo", R"({"base64Data":"data:image/png;base64,AAAA"})").line(),
      "ok: null");
  // This second logo replaces the first, so the reads below expect data:x. The text is kept as it
  // was sent.
  EXPECT_EQ(net_text("save_company_logo", R"({"base64Data":"data:x"})").line(), "200 null");

  // get_settings reads no arguments, so nothing, null, a string and an array must all give the
  // same answer.
  for (const char* args : {"", "null", R"("text")", "[1]"}) {
    const DoorAnswer r = net_text("get_settings", args);
    ASSERT_EQ(r.status, 200) << args;
    const OrderedJson settings = r.json();
    EXPECT_EQ(settings["k1"], "");
    EXPECT_EQ(settings["k2"], "v2");
    EXPECT_EQ(settings["a"], "1");
    EXPECT_EQ(settings["company_logo"], "data:x");
    // No call in this test writes company_name, so this value is the one the database starts with.
    EXPECT_EQ(settings["company_name"], "My Laundry");
  }
  const DoorAnswer local = invoke_text("get_settings", "");
  ASSERT_TRUE(local.ok());
  // Both doors must return the same settings: the page's answer, put in the network's key order,
  // equals the network's.
  EXPECT_EQ(net_text("get_settings", "").json(), in_network_order(local.json()));

  // An array that is too short and one that is too long get different sentences. In the
  // update_settings case with tax_rate the valid key a comes first, so a command that wrote while
  // reading would leave a at 9.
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
    EXPECT_EQ(net_text(call.substr(0, space), call.substr(space + 1)).line(), want) << call;
  }
  // The sealed drive tokens are never written through the settings commands.
  EXPECT_EQ(
      invoke_text("update_setting", R"({"key":"gdrive_access_token","value":"plain"})").line(),
      "rejected: Setting gdrive_access_token cannot be changed from the settings");
  // One forbidden key refuses the whole batch: a is allowed and comes first, yet it must not
  // become 7.
  EXPECT_EQ(net_text("update_settings", R"({"settings":{"a":"7","gdrive_refresh_token":"plain"}})")
                .line(),
            "500 Setting gdrive_refresh_token cannot be changed from the settings");
  // Still the 1 stored at the start: neither the 9 of the badly typed batch nor the 7 of the
  // refused one was written.
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'a'"), "1");
  // In LIKE an underscore matches any single character, so the pattern covers both token names
  // tried above.
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE key LIKE 'gdrive_%_token'"), 0);

  EXPECT_EQ(invoke_text("list_audit_logs", R"({"limit":50})").line(),
            "rejected: invalid args `offset` for command `list_audit_logs`: command "
            "list_audit_logs missing required key offset");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'a'"), "1");
}

// The doors differ on purpose in what they make of a repeated key, so each is checked by the value
// left in the database.
TEST_F(AccountCommandsTest, AKeyWrittenTwiceIsTheLaterOnThePageAndRefusedOnTheNetwork) {
  EXPECT_EQ(invoke_text("update_setting", R"({"key":"k","value":"first","value":"second"})").line(),
            "ok: null");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'k'"), "second");
  // The earlier value is not read, whatever it holds.
  EXPECT_EQ(invoke_text("update_setting", R"({"key":"k","value":5,"value":"third"})").line(),
            "ok: null");
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'k'"), "third");
  // The later value is the one judged: null is refused although the earlier text would have been
  // accepted.
  EXPECT_EQ(invoke_text("update_setting", R"({"key":"k","value":"fourth","value":null})").line(),
            "rejected: invalid args `value` for command `update_setting`: invalid type: null, "
            "expected a string");

  EXPECT_EQ(net_text("update_setting", R"({"key":"k","value":"first","value":"second"})").line(),
            "400 duplicate field `value`");
  // The value third shows that neither the page's null nor the network's duplicate changed the
  // setting.
  EXPECT_EQ(query_text(conn(), "SELECT value FROM settings WHERE key = 'k'"), "third");
}

TEST_F(AccountCommandsTest, AuditLogShapes) {
  // The rows are inserted directly with fixed times so that whole answers can be compared. The
  // second has null in each column that allows it here, to show how empty values are sent.
  exec(
      "INSERT INTO audit_logs (action, entity_type, entity_id, user_id, details, created_at) "
      "VALUES ('PAYMENT_RECORDED', 'payment', 7, 1, '{}', '2026-01-02T03:04:05+00:00'), "
      "('NOTE', NULL, NULL, NULL, NULL, '2026-01-03T00:00:00+00:00')");
  // The newer entry comes first. The username is looked up from user_id, 1 giving admin, and is
  // null where there is no user. The details stay a string, "{}", and do not become a nested
  // object.
  EXPECT_EQ(invoke_text("list_audit_logs", R"({"limit":10,"offset":0})").line(),
            R"(ok: [{"id":2,"action":"NOTE","entity_type":null,"entity_id":null,"user_id":null,)"
            R"("username":null,"details":null,"created_at":"2026-01-03T00:00:00+00:00"},)"
            R"({"id":1,"action":"PAYMENT_RECORDED","entity_type":"payment","entity_id":7,)"
            R"("user_id":1,"username":"admin","details":"{}",)"
            R"("created_at":"2026-01-02T03:04:05+00:00"}])");
  // The array is limit 1, offset 1: the newest entry, id 2, is skipped and one entry, id 1, is
  // returned.
  EXPECT_EQ(net_text("list_audit_logs", R"([1,1])").line(),
            R"(200 [{"action":"PAYMENT_RECORDED","created_at":"2026-01-02T03:04:05+00:00",)"
            R"("details":"{}","entity_id":7,"entity_type":"payment","id":1,"user_id":1,)"
            R"("username":"admin"}])");
}

// A plain TEST without the database fixture: these doors are never given a path.
TEST(AccountCommandsState, MissingDatabasePath) {
  const Doors no_database;
  // The arguments are complete, so the refusal can only be about the database.
  const DoorAnswer page = no_database.invoke_text("login", R"({"username":"a","password":"b"})");
  EXPECT_TRUE(page.refused());
  EXPECT_EQ(page.body,
            "state `dbState` for command `login` is not registered: the database path is not set "
            "up yet");
  // The network's sentence names dbPath where the page's names dbState, and its status is 500
  // because the request itself is well formed.
  const DoorAnswer net = no_database.net_text("get_settings", "null");
  EXPECT_EQ(net.status, 500);
  EXPECT_EQ(net.body,
            "state `dbPath` for command `get_settings` is not registered: the database path is "
            "not set up yet");
}

}  // namespace
}  // namespace qs::commands
