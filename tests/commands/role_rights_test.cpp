// An account whose role is none of the four keeps signing in, with none of
// the rights a role gives; a shop on which nobody can sign in as the
// administrator says so by asking for the set-up again, which brings an
// administrator back and keeps the shop's rows.
#include <gtest/gtest.h>

#include <string>

#include "commands/shop_rows_fixture.h"
#include "core/password.h"
#include "core/roles.h"
#include "db/init_database.h"

namespace qs::testing {
namespace {

class RoleRightsTest : public ShopRowsTest {
 protected:
  void SetUp() override {
    ShopRowsTest::SetUp();
    sql("UPDATE users SET password_hash = '" + hash_password("Dan's own").value() +
        "' WHERE id = 50");
  }

  // The shop as an earlier build left it, set up, changed by `held`, then
  // started.
  void start_with(const std::string& held) {
    {
      auto conn = open();
      const std::string sql = "UPDATE settings SET value = 'true' WHERE key = 'setup_complete'; " +
                              held + "; PRAGMA user_version = 11";
      char* error = nullptr;
      ASSERT_EQ(sqlite3_exec(conn.handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
          << (error != nullptr ? error : "");
    }
    auto conn = open();
    const Status started = db::init_database(conn);
    ASSERT_TRUE(started.ok()) << started.error().text;
  }
};

TEST_F(RoleRightsTest, AnAccountOfNoRoleSignsInWithNoRightsAndIsLogged) {
  start_with("UPDATE users SET role = 'Supervisor' WHERE id = 50");
  EXPECT_EQ(scalar("SELECT role || ' ' || is_active FROM users WHERE id = 50"), "Supervisor 1");
  const Json logged = {{"column", "role"},
                       {"value", "Supervisor"},
                       {"reason", users::unknown_role_reason("Supervisor")}};
  EXPECT_EQ(scalar("SELECT details FROM audit_logs WHERE action = 'VALUE_NOT_READABLE' AND "
                   "entity_type = 'users' AND entity_id = 50 AND user_id IS NULL"),
            logged.dump());

  const Json dan = call("login", {{"username", "dan"}, {"password", "Dan's own"}});
  EXPECT_EQ(dan["role"], "Supervisor");
  // The staff list shows the role as stored, for the owner to choose one.
  bool listed = false;
  for (const auto& user : call("list_users")) {
    if (user["id"] == 50) listed = user["role"] == "Supervisor" && user["is_active"] == true;
  }
  EXPECT_TRUE(listed);

  // Every right a role gates is refused to it, on both doors.
  struct Gated {
    const char* cmd;
    Json args;
  };
  const Gated gated[] = {
      {"cancel_order", {{"orderId", 50}, {"userId", 50}, {"reason", "r"}}},
      {"update_order_status", {{"orderId", 50}, {"newStatus", "CANCELLED"}, {"changedBy", 50}}},
      {"void_payment", {{"paymentId", 1}, {"voidedBy", 50}, {"voidReason", "r"}}},
      {"void_expense", {{"id", 1}, {"voidedBy", 50}, {"voidReason", "r"}}},
  };
  for (const Gated& g : gated) {
    EXPECT_FALSE(invoke(g.cmd, g.args).ok()) << g.cmd;
  }
  const DoorAnswer admin_only = net("list_backups", Json::object(), signed_in(50, "Supervisor"));
  EXPECT_EQ(admin_only.body, "Access Denied: Only Administrators are allowed to do this");
  EXPECT_EQ(scalar("SELECT status FROM orders WHERE id = 50"), "RECEIVED");
  EXPECT_EQ(scalar("SELECT count(*) FROM payments WHERE is_void = 1"), "1");
}

// Whatever left the shop without an administrator who can sign in (the
// only one of no role, or with a hash the program cannot check), the page
// is told to set it up again, and the set-up brings the administrator
// back, keeping the shop's orders.
TEST_F(RoleRightsTest, NobodyAbleToSignInAsAdministratorIsSetUpAgain) {
  for (const std::string& held : {std::string("UPDATE users SET role = 'Supervisor' WHERE id = 1"),
                                  std::string("UPDATE users SET password_hash = 'x' WHERE id = 1"),
                                  std::string("UPDATE users SET is_active = 0 WHERE id = 1")}) {
    SCOPED_TRACE(held);
    start_with(held);
    EXPECT_EQ(invoke("is_first_run").body, "true");
    const DoorAnswer set_up = invoke("complete_setup", {{"settings", {{"company_name", "Shop"}}},
                                                        {"adminName", "Boss"},
                                                        {"adminPassword", "pw-again"}});
    ASSERT_TRUE(set_up.ok()) << set_up.body;
    EXPECT_EQ(invoke("is_first_run").body, "false");
    const Json admin = call("login", {{"username", "admin"}, {"password", "pw-again"}});
    EXPECT_EQ(admin["role"], "ADMIN");
    EXPECT_EQ(scalar("SELECT count(*) FROM orders"), "2");
    // Once an administrator can sign in, the set-up is done.
    EXPECT_EQ(invoke("complete_setup",
                     {{"settings", Json::object()}, {"adminName", "X"}, {"adminPassword", "y"}})
                  .body,
              "Setup has already been completed");
  }
}

}  // namespace
}  // namespace qs::testing
