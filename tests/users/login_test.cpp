/*
 * Tests login against accounts in different states. The fixture adds the cashier "cara" beside the
 * administrator; the tests log in as she stands, add odd rows by SQL, or replace her hash with one
 * made directly by the argon2 library. Together they pin down which refusal each case gets, and
 * that the costs are read from the stored hash, up to a bound.
 */
#include "users/login.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include "support/initialized_database.h"
#include "users/accounts.h"

namespace qs::users {
namespace {

class LoginTest : public qs::testing::InitializedDatabaseTest {
 protected:
  void SetUp() override {
    // Comes first because create_user works on the database that the base class prepares.
    InitializedDatabaseTest::SetUp();
    ASSERT_TRUE(create_user(this->conn(),
                            {"Cara", "cara", "right pw", std::nullopt, std::nullopt, "CASHIER"})
                    .ok());
  }
};

TEST_F(LoginTest, RightPasswordAnswersWhoTheAccountIs) {
  auto result = login(this->conn(), "cara", "right pw");
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result->id, 2);
  EXPECT_EQ(result->username, "cara");
  EXPECT_EQ(result->role, "CASHIER");
  EXPECT_EQ(result->name, "Cara");
  // Cara has no mobile; login gives that column back as phone, as a later test shows with a value.
  EXPECT_EQ(result->phone, std::nullopt);

  auto admin = login(this->conn(), "admin", qs::testing::kInitialAdminPassword);
  ASSERT_TRUE(admin.ok()) << admin.error().text;
  EXPECT_EQ(admin->role, "ADMIN");
}

TEST_F(LoginTest, Refusals) {
  auto& conn = this->conn();
  // "gone" is inactive and has an unreadable hash, yet is expected to be told of the deactivation,
  // so the flag has to be judged before the hash is parsed. "odd" is active and does reach the
  // parser.
  ASSERT_TRUE(db::execute_sql(conn,
                              "INSERT INTO users (name, username, password_hash, role, is_active, "
                              "created_at, updated_at) VALUES "
                              "('Gone', 'gone', 'not-a-hash', 'CASHIER', 0, 't', 't'), "
                              "('Odd', 'odd', 'plain text', 'CASHIER', 1, 't', 't')")
                  .ok());
  // An active flag that is NULL lets nobody in, whatever the password.
  ASSERT_TRUE(db::execute_sql(conn,
                              "INSERT INTO users (name, username, password_hash, role, is_active, "
                              "created_at, updated_at) SELECT 'Unset', 'unset', password_hash, "
                              "'ADMIN', NULL, 't', 't' FROM users WHERE username = 'cara'")
                  .ok());
  struct Case {
    const char* username;
    const char* password;
    const char* text;
  };
  for (const Case& c : {
           // A wrong password and an unknown username get the same text, so the answer does not
           // tell which usernames exist. "Cara" and "cara " come with the right password: the
           // username is neither case-folded nor trimmed.
           Case{"cara", "wrong pw", "Invalid username or password"},
           Case{"Cara", "right pw", "Invalid username or password"},
           Case{"cara ", "right pw", "Invalid username or password"},
           Case{"nobody", "right pw", "Invalid username or password"},
           Case{"gone", "anything", "This account has been deactivated"},
           Case{"unset", "right pw", "This account has been deactivated"},
       }) {
    auto result = login(this->conn(), c.username, c.password);
    ASSERT_FALSE(result.ok()) << c.username;
    EXPECT_EQ(result.error().text, c.text) << c.username;
  }
  // The password equals the stored text exactly, and still must not be let in: the column is read
  // as a hash, never compared as cleartext.
  auto odd = login(this->conn(), "odd", "plain text");
  ASSERT_FALSE(odd.ok());
  EXPECT_TRUE(odd.error().text.starts_with("Password hash parsing error: ")) << odd.error().text;
}

TEST_F(LoginTest, AcceptsAStoredHashMadeWithOtherCosts) {
  // Enough room: the 16-byte salt takes 22 characters and the 32-byte hash 43, which with the
  // parameters and the ending zero makes 97.
  char encoded[128];
  const char salt[] = "0123456789abcdef";
  // Three passes over 8192 KiB, where create_user uses two over 19456. The lengths 2 and 16 leave
  // out the terminating zeros.
  ASSERT_EQ(argon2id_hash_encoded(3, 8192, 1, "pw", 2, salt, 16, 32, encoded, sizeof encoded),
            ARGON2_OK);
  auto& conn = this->conn();
  ASSERT_TRUE(db::execute(conn,
                          "UPDATE users SET password_hash = ?, mobile = '0509' "
                          "WHERE username = 'cara'",
                          std::string(encoded))
                  .ok());
  auto result = login(this->conn(), "cara", "pw");
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result->phone, "0509");
}

// A stored hash asking more than the program's bound (from a restored file
// or another program) is refused at once, even with the right password.
TEST_F(LoginTest, StoredHashAboveTheCostBoundIsRefused) {
  char encoded[128];
  const char salt[] = "0123456789abcdef";
  // 4 * 19456 + 8 is 77832 KiB, just 8 KiB more than four times the memory of the program's own
  // hashes.
  ASSERT_EQ(
      argon2id_hash_encoded(1, 4 * 19456 + 8, 1, "pw", 2, salt, 16, 32, encoded, sizeof encoded),
      ARGON2_OK);
  ASSERT_TRUE(db::execute(this->conn(),
                          "UPDATE users SET password_hash = ? WHERE username = 'cara'",
                          std::string(encoded))
                  .ok());
  // "pw" is what the hash was made from, so the cost alone explains the refusal, which reads like
  // a wrong password.
  auto result = login(this->conn(), "cara", "pw");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, kInvalidLoginText);
}

}  // namespace
}  // namespace qs::users
