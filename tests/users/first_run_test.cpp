/*
 * Tests is_first_run and complete_setup, which are tied together by the setup_complete setting: a
 * finished set-up stores "true" there, and a second one is then refused. The tests change that
 * setting or the users table with raw SQL, run the set-up and read the result back through the
 * settings, list_users and login. The last test sends the set-up as a command instead, to see that
 * a failure part way leaves nothing behind.
 */
#include "users/first_run.h"

#include <gtest/gtest.h>

#include "support/doors.h"

#include <regex>

#include "support/initialized_database.h"
#include "users/accounts.h"
#include "users/login.h"

namespace qs::users {
namespace {

using qs::testing::query_text;

class FirstRunTest : public qs::testing::InitializedDatabaseTest {};

TEST_F(FirstRunTest, OnlyTheExactTextTrueMeansSetUp) {
  auto& conn = this->conn();
  // A fresh database has not been set up yet.
  EXPECT_TRUE(*is_first_run(this->conn()));
  struct Case {
    const char* value;  // SQL literal
    bool first_run;
  };
  // The match neither folds case nor trims: 'TRUE' and ' true' still count as not set up.
  for (const Case& c : {Case{"'true'", false}, Case{"'TRUE'", true}, Case{"' true'", true},
                        Case{"''", true}, Case{"'false'", true}}) {
    ASSERT_TRUE(db::execute_sql(conn, std::string("UPDATE settings SET value = ") + c.value +
                                          " WHERE key = 'setup_complete'")
                    .ok());
    auto first = is_first_run(this->conn());
    ASSERT_TRUE(first.ok()) << c.value;
    EXPECT_EQ(*first, c.first_run) << c.value;
  }

  // A NULL value has to read as not set up, not come back as an error; the same goes for a missing
  // row, tried below.
  ASSERT_TRUE(
      db::execute_sql(conn, "UPDATE settings SET value = NULL WHERE key = 'setup_complete'").ok());
  auto null_value = is_first_run(this->conn());
  ASSERT_TRUE(null_value.ok()) << null_value.error().text;
  EXPECT_TRUE(*null_value);

  ASSERT_TRUE(db::execute_sql(conn, "DELETE FROM settings WHERE key = 'setup_complete'").ok());
  EXPECT_TRUE(*is_first_run(this->conn()));
}

TEST_F(FirstRunTest, SetUpStoresSettingsAndUpdatesTheAdministratorInPlace) {
  // The caller's own setup_complete of "false" must not win: the flag is expected to read "true"
  // afterwards. The empty value is there to be stored as an empty text.
  ASSERT_TRUE(complete_setup(this->conn(),
                             {{"company_name", "Sparkle"},
                              {"setup_complete", "false"},
                              {"wizard_only_key", ""},
                              {"currency_code", "OMR"}},
                             "Owner", "0wner-pw")
                  .ok());
  EXPECT_FALSE(*is_first_run(this->conn()));

  auto& conn = this->conn();
  EXPECT_EQ(db::get_setting(conn, "company_name"), "Sparkle");
  EXPECT_EQ(db::get_setting(conn, "wizard_only_key"), "");
  EXPECT_EQ(db::get_setting(conn, "currency_code"), "OMR");
  EXPECT_EQ(db::get_setting(conn, "setup_complete"), "true");
  // The set-up stamps its rows with the database clock's own form.
  const std::regex sqlite_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  // This form has a space and no offset, as in 2026-02-03 07:00:00, while create_user writes
  // 2026-02-03T07:00:00+00:00. regex_match needs the whole text to fit, so the second form would
  // fail.
  EXPECT_TRUE(std::regex_match(
      *query_text(conn, "SELECT updated_at FROM settings WHERE key = 'company_name'"),
      sqlite_time));
  EXPECT_TRUE(std::regex_match(
      *query_text(conn, "SELECT created_at FROM users WHERE username = 'admin'"), sqlite_time));

  auto users = list_users(this->conn());
  ASSERT_TRUE(users.ok());
  ASSERT_EQ(users->size(), 1u);
  // The id and the system mark are unchanged, which shows that the row was updated and not
  // replaced.
  EXPECT_EQ(users->front().id, 1);
  EXPECT_EQ(users->front().name, "Owner");
  EXPECT_EQ(users->front().role, "ADMIN");
  EXPECT_TRUE(users->front().is_system);
  EXPECT_TRUE(users->front().is_active);

  // Only the display name became "Owner"; the username to log in with is still "admin".
  EXPECT_TRUE(login(this->conn(), "admin", "0wner-pw").ok());
  auto initial = login(this->conn(), "admin", qs::testing::kInitialAdminPassword);
  ASSERT_FALSE(initial.ok());
  EXPECT_EQ(initial.error().text, "Invalid username or password");
}

TEST_F(FirstRunTest, SecondSetUpIsRefusedAndWritesNothing) {
  // No settings are passed, yet the set-up counts as done.
  ASSERT_TRUE(complete_setup(this->conn(), {}, "Owner", "first-pw").ok());
  auto& conn = this->conn();
  // Holds the password hash too, so a refused call that still changed the password would show.
  const auto before = query_text(conn, "SELECT name || password_hash FROM users");

  auto again = complete_setup(this->conn(), {{"company_name", "Hijack"}}, "Mallory", "second-pw");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "Setup has already been completed");
  // The name a fresh database holds, not the one the refused call brought.
  EXPECT_EQ(db::get_setting(conn, "company_name"), "My Laundry");
  EXPECT_EQ(query_text(conn, "SELECT name || password_hash FROM users"), before);
}

TEST_F(FirstRunTest, SetUpInsertsAMissingAdministrator) {
  auto& conn = this->conn();
  ASSERT_TRUE(db::execute_sql(conn, "DELETE FROM users").ok());
  // Rows stamped by the set-up have a space in updated_at, which is how the count below finds
  // them. As no settings are passed, setup_complete is the one expected.
  ASSERT_TRUE(complete_setup(this->conn(), {}, "Owner", "0wner-pw").ok());
  // Only the administrator and the flag were written.
  EXPECT_EQ(count("SELECT count(*) FROM settings WHERE updated_at LIKE '% %'"), 1);

  auto users = list_users(this->conn());
  ASSERT_TRUE(users.ok());
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ(users->front().username, "admin");
  EXPECT_EQ(users->front().role, "ADMIN");
  // An administrator that the set-up has to insert is not a system account, unlike one updated in
  // place.
  EXPECT_FALSE(users->front().is_system);
  EXPECT_TRUE(login(this->conn(), "admin", "0wner-pw").ok());
}

TEST_F(FirstRunTest, FailedSetUpKeepsNothing) {
  auto& conn = this->conn();
  // Makes the update of the administrator fail. RAISE(ABORT) undoes just the failing statement, so
  // settings written before it would stay unless the whole set-up is rolled back.
  ASSERT_TRUE(db::execute_sql(conn,
                              "CREATE TRIGGER refuse BEFORE UPDATE ON users "
                              "BEGIN SELECT RAISE(ABORT, 'users are read-only'); END")
                  .ok());
  const auto reply = qs::testing::Doors(path()).invoke_text(
      "complete_setup",
      R"({"settings":{"company_name":"Sparkle"},"adminName":"Owner","adminPassword":"0wner-pw"})");
  ASSERT_TRUE(reply.refused());
  // The trigger's own text reaches the caller unchanged.
  EXPECT_EQ(reply.body, "users are read-only");
  EXPECT_EQ(db::get_setting(conn, "company_name"), "My Laundry");
  EXPECT_TRUE(*is_first_run(this->conn()));
}

}  // namespace
}  // namespace qs::users
