/*
 * Tests listing, creating and updating accounts and changing passwords, on a database that starts
 * with the administrator alone. Changes go in through the account functions, or through raw SQL
 * where a row must hold something odd, and are read back with list_users, login or a direct query.
 * The administrator has id 1, so the tests count on the next account having id 2.
 */
#include "users/accounts.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "support/initialized_database.h"
#include "users/login.h"

namespace qs::users {
namespace {

using qs::testing::query_text;

// Builds an input without mobile or email, for tests where only the name, username or password
// matters.
CreateUserInput cashier(std::string name, std::string username, std::string password) {
  return CreateUserInput{std::move(name), std::move(username), std::move(password),
                         std::nullopt,    std::nullopt,        "CASHIER"};
}

class AccountsTest : public qs::testing::InitializedDatabaseTest {};

TEST_F(AccountsTest, FreshDatabaseListsOnlyTheSystemAdministrator) {
  auto users = list_users(this->conn());
  // Stops the test here on an error, since the lines below reach into the list.
  ASSERT_TRUE(users.ok()) << users.error().text;
  ASSERT_EQ(users->size(), 1u);
  const User& admin = users->front();
  EXPECT_EQ(admin.id, 1);
  EXPECT_EQ(admin.name, "Administrator");
  EXPECT_EQ(admin.username, "admin");
  EXPECT_EQ(admin.mobile, std::nullopt);
  EXPECT_EQ(admin.email, std::nullopt);
  EXPECT_EQ(admin.role, "ADMIN");
  EXPECT_TRUE(admin.is_active);
  EXPECT_TRUE(admin.is_system);
}

TEST_F(AccountsTest, CreateUserStoresAnActiveAccountWithAHashedPassword) {
  using namespace std::chrono;
  // Pins the program's clock, so the stored stamp can be compared as an exact text: 3 February
  // 2026, 07:00 UTC.
  ScopedClockOverride clock([] { return SystemTime{sys_days{year{2026} / 2 / 3} + hours{7}}; });
  // Mobile and email are both given on purpose of the last check: in SQL, joining a NULL with ||
  // gives NULL, and the search for the cleartext would then count no row whatever the other
  // columns held.
  CreateUserInput input{"Zoe", "zoe", "pa55word", "0501234567", "zoe@example.com", "MANAGER"};
  ASSERT_TRUE(create_user(this->conn(), input).ok());

  auto users = list_users(this->conn());
  ASSERT_TRUE(users.ok());
  ASSERT_EQ(users->size(), 2u);
  const User& zoe = (*users)[1];  // "Administrator" < "Zoe"
  EXPECT_EQ(zoe.name, "Zoe");
  EXPECT_EQ(zoe.username, "zoe");
  EXPECT_EQ(zoe.mobile, "0501234567");
  EXPECT_EQ(zoe.email, "zoe@example.com");
  EXPECT_EQ(zoe.role, "MANAGER");
  EXPECT_TRUE(zoe.is_active);
  EXPECT_FALSE(zoe.is_system);

  auto& conn = this->conn();
  const auto phc = query_text(conn, "SELECT password_hash FROM users WHERE username = 'zoe'");
  ASSERT_TRUE(phc);
  // The prefix fixes the algorithm and its costs: Argon2id, version 19, 19456 KiB of memory, two
  // passes, one lane. The salt and the hash that follow are not compared.
  EXPECT_TRUE(phc->starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << *phc;
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE username = 'zoe' AND created_at = "
                  "'2026-02-03T07:00:00+00:00' AND updated_at = created_at"),
            1);
  // The cleartext appears in no column of the row.
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE instr(name || username || password_hash "
                  "|| mobile || email || role, 'pa55word') > 0"),
            0);
}

TEST_F(AccountsTest, UsernamesAreUniqueButCaseSensitive) {
  // An empty password is accepted when an account is created.
  ASSERT_TRUE(create_user(this->conn(), cashier("adam", "adam", "")).ok());
  // Name and password differ from the first account's, so the username alone causes the refusal;
  // the error text is SQLite's own.
  auto dup = create_user(this->conn(), cashier("Other", "adam", "x"));
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().text, "UNIQUE constraint failed: users.username");
  // "Admin" is accepted beside the existing "admin".
  ASSERT_TRUE(create_user(this->conn(), cashier("Zoe", "Admin", "x")).ok());

  auto users = list_users(this->conn());
  ASSERT_TRUE(users.ok());
  std::vector<std::string> names;
  for (const User& u : *users) names.push_back(u.name);
  // Bytewise order: capitals before small letters.
  EXPECT_EQ(names, (std::vector<std::string>{"Administrator", "Zoe", "adam"}));
}

// A NULL active flag reads as inactive, so the account is left out of the
// list, as is a row whose flag holds a value of another kind; a NULL
// system flag reads as its default.
TEST_F(AccountsTest, ListUsersSkipsRowsThatCannotBeReadOrAreNotActiveOrInactive) {
  for (const char* name : {"broken", "unset", "plain"}) {
    ASSERT_TRUE(create_user(this->conn(), cashier(name, name, "x")).ok());
  }
  auto& conn = this->conn();
  // The flag now holds a text that is neither 0 nor 1, and the row is skipped without failing the
  // whole list.
  ASSERT_TRUE(
      db::execute_sql(conn, "UPDATE users SET is_active = 'yes' WHERE username = 'broken'").ok());
  ASSERT_TRUE(
      db::execute_sql(conn, "UPDATE users SET is_active = NULL WHERE username = 'unset'").ok());
  ASSERT_TRUE(
      db::execute_sql(conn, "UPDATE users SET is_system = NULL WHERE username = 'plain'").ok());
  auto users = list_users(this->conn());
  ASSERT_TRUE(users.ok());
  // Of four rows, the administrator and "plain" remain.
  ASSERT_EQ(users->size(), 2u);
  EXPECT_EQ(users->front().username, "admin");
  EXPECT_EQ(users->back().username, "plain");
  EXPECT_TRUE(users->back().is_active);
  EXPECT_FALSE(users->back().is_system);
}

TEST_F(AccountsTest, UpdateUser) {
  auto& conn = this->conn();
  // No WHERE is needed while the table has one row. Including updated_at also catches a write that
  // leaves name and role as they were.
  const auto admin_before = query_text(conn, "SELECT name || role || updated_at FROM users");

  // The last field is the active flag. The refusal covers the whole update: the new name sent
  // along with it is not stored either.
  auto refused = update_user(this->conn(), {1, "Boss", std::nullopt, std::nullopt, "ADMIN", false});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "Cannot deactivate system accounts");
  EXPECT_EQ(query_text(conn, "SELECT name || role || updated_at FROM users"), admin_before);

  // An id without a row is reported as an error, not taken as an update that changed nothing.
  auto missing =
      update_user(this->conn(), {42, "Nobody", std::nullopt, std::nullopt, "ADMIN", true});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "Query returned no rows");

  // A system account may still change its name, contacts and even role, as long as it stays
  // active.
  ASSERT_TRUE(update_user(this->conn(), {1, "Boss", "055", "b@x", "CASHIER", true}).ok());
  ASSERT_TRUE(create_user(this->conn(),
                          {"Dee", "dee", "x", std::string("0501"), std::string("d@x"), "DRIVER"})
                  .ok());
  // Dee was created with a mobile and an email; passing nullopt clears them, where one might
  // expect the old values to stay.
  ASSERT_TRUE(
      update_user(this->conn(), {2, "Dee D", std::nullopt, std::nullopt, "DRIVER", false}).ok());

  auto users = list_users(this->conn());
  ASSERT_TRUE(users.ok());
  // Dee is inactive by now but still listed: deactivated accounts stay in the list, unlike those
  // whose flag is NULL.
  ASSERT_EQ(users->size(), 2u);
  const User& admin = (*users)[0];
  EXPECT_EQ(admin.name, "Boss");
  EXPECT_EQ(admin.role, "CASHIER");
  EXPECT_EQ(admin.mobile, "055");
  EXPECT_EQ(admin.email, "b@x");
  EXPECT_EQ(admin.username, "admin");
  // The system mark does not depend on the role, which has just become CASHIER.
  EXPECT_TRUE(admin.is_system);
  const User& dee = (*users)[1];
  EXPECT_EQ(dee.name, "Dee D");
  EXPECT_EQ(dee.mobile, std::nullopt);
  EXPECT_EQ(dee.email, std::nullopt);
  EXPECT_FALSE(dee.is_active);
}

TEST_F(AccountsTest, ChangeUserPassword) {
  auto missing = change_user_password(this->conn(), 42, "whatever");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "Query returned no rows");

  // Both directions are checked: the new password has to work and the old one has to stop working.
  ASSERT_TRUE(change_user_password(this->conn(), 1, "n3w-Secret").ok());
  EXPECT_TRUE(login(this->conn(), "admin", "n3w-Secret").ok());
  auto old = login(this->conn(), "admin", qs::testing::kInitialAdminPassword);
  ASSERT_FALSE(old.ok());
  EXPECT_EQ(old.error().text, "Invalid username or password");
}

}  // namespace
}  // namespace qs::users
