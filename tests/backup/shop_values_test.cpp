// A shop an earlier build (schema step 11) or this one left holding each
// kind of value the rules of what a shop may hold do not take: either its
// start refuses it, every time, with a sentence naming what stops it and
// the way forward; or it starts (its values of one reading brought into the
// rules, the others kept and logged once), its backup is made and restores
// with the same log rows, and the restored shop signs its administrator
// in, takes two new orders, answers every read command, and backs up and
// restores again. A backup refused anywhere fails the test (but for the
// shop that has no administrator able to sign in).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "backup/backup_create.h"
#include "backup/machine_identity.h"
#include "commands/shop_rows_fixture.h"
#include "core/password.h"
#include "db/init_database.h"
#include "db/schema.h"
#include "support/fake_machine_identity.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

// Past the bound of ids: the page would read each as another number.
constexpr const char* kPastExact = "9007199254740992";      // 2^53
constexpr const char* kNearItsEnd = "9223372036854775806";  // 2^63 - 2
// A counter at the bound of ids: it gives no next number.
constexpr const char* kAtTheBound = "1000000000000000";

// The rows the bringing into the rules writes, in the order written: a
// restore keeps exactly these.
constexpr const char* kRulesLog =
    "SELECT coalesce(group_concat(action || ' ' || entity_type || ' ' || entity_id || ' ' || "
    "details, char(10)), '') FROM (SELECT * FROM audit_logs WHERE action IN ('VALUE_CORRECTED', "
    "'VALUE_NOT_READABLE', 'VALUE_BEYOND_BOUND', 'COUNTER_SET_BACK', 'ACCOUNT_DEACTIVATED') "
    "ORDER BY id)";

// One kind of value a shop may hold.
struct ShopValues {
  const char* name;
  std::string held;         // SQL run on the live shop before its start
  std::string after_start;  // answers 1 once the shop has started
  std::string restored;     // answers 1 on the restored shop
  // The start's refusal after kShopNotOpenedPrefix (its cause); "" when
  // the shop starts.
  std::string not_opened;
  std::string backup_refused;  // backup_now's refusal after kBackupRefusedPrefix
  bool administrator_signs_in = true;
  bool damaged = false;  // a page of the orders table is overwritten after `held`
};

const std::string kCostlyHash = "'$argon2id$v=19$m=2097152,t=8,p=1$c2FsdHNhbHQ$aGFzaA'";

// Kept as it is and logged once as having no reading.
std::string kept_unreadable(const std::string& table, const std::string& column, int64_t row,
                            const std::string& value) {
  const std::string id = std::to_string(row);
  return "SELECT " + column + " = '" + value + "' FROM " + table + " WHERE id = " + id +
         " AND (SELECT count(*) FROM audit_logs WHERE action = 'VALUE_NOT_READABLE' AND "
         "entity_type = '" +
         table + "' AND entity_id = " + id +
         " AND user_id IS NULL AND details LIKE '{\"column\":\"" + column + "\",%') = 1";
}

const ShopValues kShopValues[] = {
    {"unknown-role", "UPDATE users SET role = 'Supervisor' WHERE id = 50",
     "SELECT role = 'Supervisor' AND is_active = 1 FROM users WHERE id = 50 AND (SELECT count(*) "
     "FROM audit_logs WHERE action = 'VALUE_NOT_READABLE' AND entity_type = 'users' AND "
     "entity_id = 50 AND user_id IS NULL) = 1",
     "SELECT role = 'Supervisor' AND is_active = 1 FROM users WHERE id = 50"},
    {"role-in-another-case", "UPDATE users SET role = ' driver' WHERE id = 50",
     "SELECT role = 'DRIVER' AND is_active = 1 FROM users WHERE id = 50 AND (SELECT count(*) FROM "
     "audit_logs WHERE action = 'VALUE_CORRECTED' AND entity_id = 50 AND details = "
     "'{\"column\":\"role\",\"from\":\" driver\",\"to\":\"DRIVER\"}') = 1",
     "SELECT role = 'DRIVER' AND is_active = 1 FROM users WHERE id = 50"},
    {"uncheckable-hash", "UPDATE users SET password_hash = " + kCostlyHash + " WHERE id = 50",
     "SELECT is_active = 0 AND role = 'DRIVER' FROM users WHERE id = 50",
     "SELECT is_active = 0 FROM users WHERE id = 50"},
    {"only-administrator-uncheckable", "UPDATE users SET password_hash = 'x' WHERE id = 1",
     "SELECT is_active = 0 FROM users WHERE id = 1", "", "",
     "the shop has no active administrator, so nobody could sign in after restoring it.", false},
    {"dates-in-other-forms",
     "UPDATE expenses SET expense_date = '2026-3-5' WHERE id = 1; UPDATE payments SET "
     "payment_date = '2026/03/05' WHERE id = 1; UPDATE pickup_delivery SET scheduled_date = ' "
     "2026-03-05 '",
     "SELECT (SELECT expense_date FROM expenses WHERE id = 1) || (SELECT payment_date FROM "
     "payments WHERE id = 1) || (SELECT max(scheduled_date) FROM pickup_delivery) = "
     "'2026-03-052026-03-052026-03-05' AND (SELECT count(*) FROM audit_logs WHERE action = "
     "'VALUE_CORRECTED') = 3",
     "SELECT expense_date = '2026-03-05' FROM expenses WHERE id = 1"},
    {"times-in-other-forms",
     "UPDATE orders SET order_timestamp = '2026-03-05T14:20:30+04:00' WHERE id = 50; UPDATE "
     "payments SET created_at = '2026-03-05T10:20:30.5Z' WHERE id = 1; UPDATE users SET "
     "updated_at = '2026-03-05 10:20' WHERE id = 50",
     "SELECT (SELECT order_timestamp FROM orders WHERE id = 50) = '2026-03-05T10:20:30+00:00' AND "
     "(SELECT created_at FROM payments WHERE id = 1) = '2026-03-05T10:20:30.500+00:00' AND "
     "(SELECT updated_at FROM users WHERE id = 50) = '2026-03-05T10:20:00+00:00'",
     "SELECT order_timestamp = '2026-03-05T10:20:30+00:00' FROM orders WHERE id = 50"},
    {"date-without-a-reading-on-a-voided-expense",
     "UPDATE expenses SET expense_date = 'soon' WHERE id = 2",
     kept_unreadable("expenses", "expense_date", 2, "soon"),
     kept_unreadable("expenses", "expense_date", 2, "soon")},
    {"expected-date-without-a-reading",
     "UPDATE orders SET expected_delivery_date = 'next week' WHERE id = 50",
     kept_unreadable("orders", "expected_delivery_date", 50, "next week"),
     kept_unreadable("orders", "expected_delivery_date", 50, "next week")},
    {"times-without-a-reading",
     "UPDATE users SET created_at = '2020-01-01' WHERE id = 50; UPDATE customers SET created_at "
     "= '5/3/2026 10:00' WHERE id = 50; UPDATE expenses SET created_at = '2026-3-5' WHERE id = 1; "
     "UPDATE settings SET updated_at = 'at noon' WHERE key = 'company_name'",
     kept_unreadable("users", "created_at", 50, "2020-01-01") + " AND (" +
         kept_unreadable("customers", "created_at", 50, "5/3/2026 10:00") + ") AND (" +
         kept_unreadable("expenses", "created_at", 1, "2026-3-5") +
         ") AND (SELECT updated_at = 'at noon' FROM settings WHERE key = 'company_name')",
     kept_unreadable("customers", "created_at", 50, "5/3/2026 10:00")},
    {"nulls",
     "UPDATE orders SET amount_paid = NULL, status = NULL WHERE id = 50; UPDATE payments SET "
     "is_void = NULL WHERE id = 1; UPDATE users SET is_active = NULL WHERE id = 50",
     "SELECT (SELECT amount_paid = 0 AND status = 'RECEIVED' FROM orders WHERE id = 50) AND "
     "(SELECT is_void = 0 FROM payments WHERE id = 1) AND (SELECT is_active = 0 FROM users WHERE "
     "id = 50)",
     "SELECT amount_paid = 0 FROM orders WHERE id = 50"},
    {"amounts-beyond-the-bound",
     "UPDATE expenses SET amount = 2000000000000 WHERE id = 2; UPDATE item_service_prices SET "
     "price = 1000000000001 WHERE item_id = 500",
     "SELECT (SELECT amount = 2000000000000 FROM expenses WHERE id = 2) AND (SELECT count(*) FROM "
     "audit_logs WHERE action = 'VALUE_BEYOND_BOUND' AND user_id IS NULL AND ((entity_type = "
     "'expenses' AND entity_id = 2) OR entity_type = 'item_service_prices')) = 2",
     "SELECT price = 1000000000001 FROM item_service_prices WHERE item_id = 500"},
    // Written by a hand that took away the trigger holding the table's sum.
    {"amount-near-the-end-of-its-range",
     "DROP TRIGGER IF EXISTS figures_magnitudes_expenses_update; UPDATE expenses SET amount = "
     "9223372036854775807 WHERE id = 2",
     "", "", "table \"expenses\": its amounts add up to "},
    {"price-below-zero",
     "PRAGMA ignore_check_constraints = ON; UPDATE item_service_prices SET price = "
     "-1000000000000 WHERE item_id = 500",
     "", "",
     "table \"item_service_prices\", column \"price\": -1000000000000 breaks its rule \"price >= "
     "0\""},
    {"counters-past-the-bound",
     std::string("UPDATE sqlite_sequence SET seq = ") + kNearItsEnd +
         " WHERE name = 'orders'; UPDATE number_sequences SET current_value = " + kPastExact +
         " WHERE sequence_key = 'ORDER'",
     "SELECT (SELECT seq = 51 FROM sqlite_sequence WHERE name = 'orders') AND (SELECT "
     "current_value = 51 FROM number_sequences WHERE sequence_key = 'ORDER') AND (SELECT count(*) "
     "FROM audit_logs WHERE action = 'COUNTER_SET_BACK' AND user_id IS NULL) = 2",
     "SELECT current_value < 1000 FROM number_sequences WHERE sequence_key = 'ORDER'"},
    {"counters-at-the-bound",
     std::string("UPDATE sqlite_sequence SET seq = ") + kAtTheBound +
         " WHERE name = 'orders'; UPDATE number_sequences SET current_value = " + kAtTheBound +
         " WHERE sequence_key = 'ORDER'",
     "SELECT (SELECT seq = 51 FROM sqlite_sequence WHERE name = 'orders') AND (SELECT "
     "current_value = 51 FROM number_sequences WHERE sequence_key = 'ORDER') AND (SELECT count(*) "
     "FROM audit_logs WHERE action = 'COUNTER_SET_BACK') = 2",
     "SELECT seq < 1000 FROM sqlite_sequence WHERE name = 'orders'"},
    {"order-number-past-the-bound",
     "UPDATE orders SET order_number = 'ORD-99999999999999999999' WHERE id = 51",
     "SELECT order_number = 'ORD-99999999999999999999' FROM orders WHERE id = 51",
     "SELECT current_value < 1000 FROM number_sequences WHERE sequence_key = 'ORDER'"},
    {"customer-id-past-the-bound",
     "INSERT INTO customers (id, customer_code, name, mobile, created_at, updated_at) VALUES "
     "(9007199254740993, 'CUST-9', 'Far', '0509', '2026-01-01 10:00:00', '2026-01-01 10:00:00')",
     "", "",
     "table \"customers\", column \"id\": 9007199254740993 is beyond the bound of ids and "
     "counters, -1000000000000000 to 1000000000000000 (the row with id 9007199254740993)"},
    {"text-for-an-amount", "UPDATE orders SET grand_total = 'lots' WHERE id = 50", "", "",
     "table \"orders\", column \"grand_total\": text where a number belongs (the row with id 50)"},
    {"text-for-a-width",
     "UPDATE number_sequences SET pad_length = 'wide' WHERE sequence_key = 'ORDER'", "", "",
     "table \"number_sequences\", column \"pad_length\": text where a number belongs (the row "
     "\"ORDER\")"},
    {"fraction-for-a-width",
     "UPDATE number_sequences SET pad_length = 2.5 WHERE sequence_key = 'ORDER'", "", "",
     "table \"number_sequences\", column \"pad_length\": a fraction where a whole number belongs "
     "(the row \"ORDER\")"},
    {"width-past-its-bound",
     "UPDATE number_sequences SET pad_length = 9007199254740990 WHERE sequence_key = 'ORDER'", "",
     "",
     "table \"number_sequences\", column \"pad_length\": 9007199254740990 is not a width from 0 "
     "to 65535 (the row \"ORDER\")"},
    // Read beside each other, the tables still name the first in order.
    {"two-tables-broken",
     "UPDATE orders SET grand_total = 'lots' WHERE id = 50; UPDATE number_sequences SET "
     "pad_length = 'wide' WHERE sequence_key = 'ORDER'",
     "", "",
     "table \"number_sequences\", column \"pad_length\": text where a number belongs (the row "
     "\"ORDER\")"},
    {"damaged-page", "SELECT 1", "", "", "its database is damaged (*", "", true, true},
};

// A case by its name in the test's output.
void PrintTo(const ShopValues& c, std::ostream* out) { *out << c.name; }

// A shop as an earlier build left it (schema step 11), or as this one does.
using Case = std::tuple<ShopValues, int64_t>;

class ShopValuesTest : public ShopRowsTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ShopRowsTest::SetUp();
    // Every account of the shop can sign in, unless a case says otherwise.
    sql("UPDATE users SET password_hash = '" + hash_password("Dan's own").value() +
        "' WHERE id = 50");
  }

  // The shop at `path()` signs its administrator in (unless it has none who
  // can), takes two new orders and answers every read command.
  void expect_works(const std::string& which, bool administrator_signs_in) {
    SCOPED_TRACE(which);
    const DoorAnswer login =
        invoke("login", {{"username", "admin"}, {"password", std::string(kInitialAdminPassword)}});
    EXPECT_EQ(login.ok(), administrator_signs_in) << login.body;
    for (int i = 0; i < 2; ++i) {
      const DoorAnswer order = invoke("create_order", {{"input", order_input(50, {line(1, 900)})}});
      EXPECT_TRUE(order.ok()) << order.body;
    }
    for (const auto& [cmd, args] : readers()) {
      const DoorAnswer answer = invoke(cmd, args);
      EXPECT_TRUE(answer.ok()) << cmd << " " << args.dump() << ": " << answer.body;
    }
  }

  // Makes a backup and restores it: both are done, the archive is the
  // folder's newest, and the rules' log rows are the live shop's.
  void back_up_and_restore(const std::string& which) {
    SCOPED_TRACE(which);
    const std::string log = scalar(kRulesLog);
    const DoorAnswer made = invoke("backup_now", Json::object());
    ASSERT_TRUE(made.ok()) << made.body;
    const std::string name = made.json().get<std::string>();
    const std::vector<std::string> names = archives();
    EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end());
    const DoorAnswer restored = invoke("restore_backup", {{"filename", name}});
    ASSERT_TRUE(restored.ok()) << restored.body;
    EXPECT_EQ(scalar(kRulesLog), log);
  }

  // Overwrites the middle of the orders table's first page.
  void damage_orders() {
    const int64_t page =
        std::stoll(scalar("SELECT rootpage FROM sqlite_schema WHERE name = 'orders'"));
    const int64_t size = std::stoll(scalar("PRAGMA page_size"));
    ASSERT_EQ(scalar("PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * size);
    const std::string junk(static_cast<size_t>(size / 2), '\x7f');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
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

TEST_P(ShopValuesTest, TheShopStartsAndItsBackupRestoresOrTheStartSaysWhy) {
  const auto& [c, schema] = GetParam();
  {
    auto conn = open();
    conn.watch_ids(false);  // as an earlier build left it, ids beyond the bound too
    char* error = nullptr;
    const std::string held = c.held + "; PRAGMA user_version = " + std::to_string(schema);
    ASSERT_EQ(sqlite3_exec(conn.handle(), held.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
  }
  if (c.damaged) damage_orders();
  if (!c.not_opened.empty()) {
    // Refused, every time, with the cause and the way forward.
    for (int start = 0; start < 2; ++start) {
      auto conn = open();
      const Status started = db::init_database(conn);
      ASSERT_FALSE(started.ok());
      const std::string& text = started.error().text;
      const std::string cause = std::string(db::kShopNotOpenedPrefix) + c.not_opened;
      if (cause.ends_with("*")) {
        EXPECT_TRUE(text.starts_with(cause.substr(0, cause.size() - 1))) << text;
      } else {
        EXPECT_TRUE(text.starts_with(cause)) << text;
      }
      EXPECT_NE(text.find("restore your latest backup"), std::string::npos) << text;
    }
    return;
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

  if (!c.backup_refused.empty()) {
    const DoorAnswer made = invoke("backup_now", Json::object());
    ASSERT_FALSE(made.ok()) << made.body;
    EXPECT_EQ(made.body, std::string(backup::kBackupRefusedPrefix) + c.backup_refused);
    EXPECT_TRUE(archives().empty()) << "a refused backup left a file";
    expect_works("the live shop", c.administrator_signs_in);
    return;
  }
  back_up_and_restore("the first backup");
  EXPECT_EQ(scalar(c.restored), "1");
  expect_works("the restored shop", c.administrator_signs_in);
  back_up_and_restore("the second backup");
  expect_works("the shop restored again", c.administrator_signs_in);
}

INSTANTIATE_TEST_SUITE_P(Values, ShopValuesTest,
                         ::testing::Combine(::testing::ValuesIn(kShopValues),
                                            ::testing::Values(11, db::kSchemaVersion)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name + "_schema" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace qs::testing
