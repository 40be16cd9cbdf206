// A shop an earlier build or the described program left holding values the
// rules of what a shop may hold do not take: it starts, its values of one
// reading brought into the rules and the others kept and reported; its
// backup is made only where it restores, and is otherwise refused naming
// the table, the column and the row; and the shop that results (the
// restored one, or the live one when no backup was made) signs in, takes a
// new order and answers every read command.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "backup/backup_create.h"
#include "backup/machine_identity.h"
#include "commands/shop_rows_fixture.h"
#include "core/password.h"
#include "db/init_database.h"
#include "support/fake_machine_identity.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

// One below the largest id the page holds exactly: one more order, then a
// sentence.
constexpr const char* kNearTheEnd = "9007199254740990";
// The largest counter a restore takes.
constexpr const char* kAtTheBound = "1000000000000000";

struct ShopValues {
  const char* name;
  std::string held;         // SQL run on the live shop before its start
  std::string after_start;  // answers 1 once the shop has started
  std::string refused;      // backup_now's refusal after kBackupRefusedPrefix; "" when made
  std::string restored;     // answers 1 on the restored shop
  bool administrator_signs_in = true;
};

const std::string kCostlyHash = "'$argon2id$v=19$m=2097152,t=8,p=1$c2FsdHNhbHQ$aGFzaA'";

const ShopValues kShopValues[] = {
    {"unknown-role", "UPDATE users SET role = 'Supervisor' WHERE id = 50",
     "SELECT role = 'Supervisor' AND is_active = 0 FROM users WHERE id = 50 AND (SELECT count(*) "
     "FROM audit_logs WHERE action = 'ACCOUNT_DEACTIVATED' AND entity_type = 'users' AND "
     "entity_id = 50 AND user_id IS NULL) = 1",
     "", "SELECT role = 'Supervisor' AND is_active = 0 FROM users WHERE id = 50"},
    {"role-in-another-case", "UPDATE users SET role = ' driver' WHERE id = 50",
     "SELECT role = 'DRIVER' AND is_active = 1 FROM users WHERE id = 50 AND (SELECT count(*) FROM "
     "audit_logs WHERE action = 'VALUE_CORRECTED' AND entity_id = 50 AND details = "
     "'{\"column\":\"role\",\"from\":\" driver\",\"to\":\"DRIVER\"}') = 1",
     "", "SELECT role = 'DRIVER' AND is_active = 1 FROM users WHERE id = 50"},
    {"uncheckable-hash", "UPDATE users SET password_hash = " + kCostlyHash + " WHERE id = 50",
     "SELECT is_active = 0 AND role = 'DRIVER' FROM users WHERE id = 50", "",
     "SELECT is_active = 0 FROM users WHERE id = 50"},
    {"only-administrator-uncheckable", "UPDATE users SET password_hash = 'x' WHERE id = 1",
     "SELECT is_active = 0 FROM users WHERE id = 1",
     "the shop has no active administrator, so nobody could sign in after restoring it.", "",
     false},
    {"dates-in-other-forms",
     "UPDATE expenses SET expense_date = '2026-3-5' WHERE id = 1; UPDATE payments SET "
     "payment_date = '2026/03/05' WHERE id = 1; UPDATE pickup_delivery SET scheduled_date = ' "
     "2026-03-05 '",
     "SELECT (SELECT expense_date FROM expenses WHERE id = 1) || (SELECT payment_date FROM "
     "payments WHERE id = 1) || (SELECT max(scheduled_date) FROM pickup_delivery) = "
     "'2026-03-052026-03-052026-03-05' AND (SELECT count(*) FROM audit_logs WHERE action = "
     "'VALUE_CORRECTED') = 3",
     "", "SELECT expense_date = '2026-03-05' FROM expenses WHERE id = 1"},
    {"times-in-other-forms",
     "UPDATE orders SET order_timestamp = '2026-03-05T14:20:30+04:00' WHERE id = 50; UPDATE "
     "payments SET created_at = '2026-03-05T10:20:30.5Z' WHERE id = 1; UPDATE users SET "
     "updated_at = '2026-03-05 10:20' WHERE id = 50",
     "SELECT (SELECT order_timestamp FROM orders WHERE id = 50) = '2026-03-05T10:20:30+00:00' AND "
     "(SELECT created_at FROM payments WHERE id = 1) = '2026-03-05T10:20:30.500+00:00' AND "
     "(SELECT updated_at FROM users WHERE id = 50) = '2026-03-05T10:20:00+00:00'",
     "", "SELECT order_timestamp = '2026-03-05T10:20:30+00:00' FROM orders WHERE id = 50"},
    {"date-without-a-reading", "UPDATE expenses SET expense_date = 'soon' WHERE id = 2",
     "SELECT expense_date = 'soon' FROM expenses WHERE id = 2 AND (SELECT count(*) FROM "
     "audit_logs WHERE action = 'VALUE_NOT_READABLE' AND entity_type = 'expenses' AND "
     "entity_id = 2) = 1",
     "table \"expenses\", column \"expense_date\": \"soon\" is not a date from 1900-01-01 to "
     "9999-12-31 written YYYY-MM-DD (the row with id 2)",
     ""},
    {"time-without-a-reading",
     "UPDATE settings SET updated_at = 'at noon' WHERE key = 'company_name'",
     "SELECT updated_at = 'at noon' FROM settings WHERE key = 'company_name'",
     "table \"settings\", column \"updated_at\": \"at noon\" is not a time from 1900-01-01 to "
     "9999-12-31 written YYYY-MM-DDTHH:MM:SS+00:00 or YYYY-MM-DD HH:MM:SS (the row "
     "\"company_name\")",
     ""},
    {"nulls",
     "UPDATE orders SET amount_paid = NULL, status = NULL WHERE id = 50; UPDATE payments SET "
     "is_void = NULL WHERE id = 1; UPDATE users SET is_active = NULL WHERE id = 50",
     "SELECT (SELECT amount_paid = 0 AND status = 'RECEIVED' FROM orders WHERE id = 50) AND "
     "(SELECT is_void = 0 FROM payments WHERE id = 1) AND (SELECT is_active = 0 FROM users WHERE "
     "id = 50)",
     "", "SELECT amount_paid = 0 FROM orders WHERE id = 50"},
    {"amount-beyond-the-bound", "UPDATE expenses SET amount = 2000000000000 WHERE id = 2",
     "SELECT amount = 2000000000000 FROM expenses WHERE id = 2",
     "table \"expenses\", column \"amount\": 2000000000000 is beyond the bound of "
     "-1000000000000 to 1000000000000 (the row with id 2)",
     ""},
    {"counters-near-their-end",
     std::string("UPDATE sqlite_sequence SET seq = ") + kNearTheEnd +
         " WHERE name = 'orders'; UPDATE number_sequences SET current_value = " + kNearTheEnd +
         " WHERE sequence_key = 'ORDER'",
     "SELECT 1",
     "table \"number_sequences\", column \"current_value\": 9007199254740990 is beyond the "
     "bound of ids and counters, -1000000000000000 to 1000000000000000 (the row \"ORDER\")",
     ""},
    {"counters-at-the-bound",
     std::string("UPDATE sqlite_sequence SET seq = ") + kAtTheBound +
         " WHERE name = 'orders'; UPDATE number_sequences SET current_value = " + kAtTheBound +
         " WHERE sequence_key = 'ORDER'",
     "SELECT 1", "",
     std::string("SELECT seq >= ") + kAtTheBound + " FROM sqlite_sequence WHERE name = 'orders'"},
};

// A case by its name in the test's output.
void PrintTo(const ShopValues& c, std::ostream* out) { *out << c.name; }

class ShopValuesTest : public ShopRowsTest, public ::testing::WithParamInterface<ShopValues> {
 protected:
  void SetUp() override {
    ShopRowsTest::SetUp();
    // Every account of the shop can sign in, unless a case says otherwise.
    sql("UPDATE users SET password_hash = '" + hash_password("Dan's own").value() +
        "' WHERE id = 50");
  }

  // The shop at `path()` signs its administrator in (unless it has none who
  // can), takes a new order and answers every read command.
  void expect_works(const std::string& which, bool administrator_signs_in) {
    SCOPED_TRACE(which);
    const DoorAnswer login =
        invoke("login", {{"username", "admin"}, {"password", std::string(kInitialAdminPassword)}});
    EXPECT_EQ(login.ok(), administrator_signs_in) << login.body;
    const DoorAnswer order = invoke("create_order", {{"input", order_input(50, {line(1, 900)})}});
    EXPECT_TRUE(order.ok()) << order.body;
    for (const auto& [cmd, args] : readers()) {
      const DoorAnswer answer = invoke(cmd, args);
      EXPECT_TRUE(answer.ok()) << cmd << " " << args.dump() << ": " << answer.body;
    }
  }

  std::vector<std::string> archives() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e :
         fs::directory_iterator(fs::path(path()).parent_path().parent_path() / "backups", ec)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  ScopedInstallValues backup_values_{with_backup_key_values(test_install_values())};
  FakeMachineIdentity machine_{test_machine()};
  backup::ScopedMachineIdentitySource use_machine_{machine_};
};

TEST_P(ShopValuesTest, TheShopStartsItsBackupRestoresOrIsRefusedAndTheShopWorks) {
  const ShopValues& c = GetParam();
  // As an earlier build left it.
  {
    auto conn = open();
    char* error = nullptr;
    const std::string held = c.held + "; PRAGMA user_version = 11";
    ASSERT_EQ(sqlite3_exec(conn.handle(), held.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
  }
  {
    auto conn = open();
    const Status started = db::init_database(conn);
    ASSERT_TRUE(started.ok()) << started.error().text;
  }
  EXPECT_EQ(scalar(c.after_start), "1");
  // Brought into the rules once: the next start has nothing to write.
  const std::string audited = scalar("SELECT count(*) FROM audit_logs");
  {
    auto conn = open();
    ASSERT_TRUE(db::init_database(conn).ok());
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM audit_logs"), audited);

  const DoorAnswer made = invoke("backup_now", Json::object());
  if (!c.refused.empty()) {
    ASSERT_FALSE(made.ok()) << made.body;
    EXPECT_EQ(made.body, std::string(backup::kBackupRefusedPrefix) + c.refused);
    EXPECT_TRUE(archives().empty()) << "a refused backup left a file";
    expect_works("the live shop", c.administrator_signs_in);
    return;
  }
  ASSERT_TRUE(made.ok()) << made.body;
  const std::string name = made.json().get<std::string>();
  EXPECT_EQ(archives(), std::vector<std::string>{name});
  const DoorAnswer restored = invoke("restore_backup", {{"filename", name}});
  ASSERT_TRUE(restored.ok()) << restored.body;
  EXPECT_EQ(scalar(c.restored), "1");
  expect_works("the restored shop", c.administrator_signs_in);
}

INSTANTIATE_TEST_SUITE_P(Values, ShopValuesTest, ::testing::ValuesIn(kShopValues),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace qs::testing
