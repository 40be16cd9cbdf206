// Every command row declares who may call it over the network, and the door
// holds calls to it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/command_table.h"
#include "support/doors.h"
#include "support/initialized_database.h"

namespace qs::commands {
namespace {

using Kind = CallAnswer::Kind;

// Arguments that name the user a call acts for.
bool names_a_user(std::string_view key) {
  // Matches exact key names. A user argument missing from this list makes its row look as if it
  // named nobody, so a new one must be added here.
  return key == "user_id" || key == "created_by" || key == "recorded_by" || key == "operator_id" ||
         key == "changed_by" || key == "cancelled_by" || key == "voided_by";
}

// Paths of the user-naming integer fields of a record, nested ones included.
void user_fields(std::span<const FieldSpec> fields, const std::string& prefix,
                 std::set<std::string>& out) {
  for (const FieldSpec& f : fields) {
    const std::string path = prefix + std::string(f.key);
    // Nested keys are joined with dots: a `created_by` inside a record field `order` would be
    // collected as "order.created_by", the form `acting_user` is compared with.
    if (f.kind == FieldKind::kRecord) user_fields(f.nested(), path + ".", out);
    if ((f.kind == FieldKind::kInt64 || f.kind == FieldKind::kOptionalInt64) &&
        names_a_user(f.key)) {
      out.insert(path);
    }
  }
}

TEST(Access, EveryRowDeclaresItsAccessAndItsActingUser) {
  const std::set<std::string_view> before_sign_in = {"get_app_version", "get_settings",
                                                     "is_first_run", "login"};
  for (const CommandRow& row : all_commands()) {
    EXPECT_TRUE(row.access.declared) << row.name;
    if (!row.served) continue;
    // Checks both directions: a served command that needs no session must be in the set, and one
    // in the set must not ask for a session.
    EXPECT_EQ(!row.access.session, before_sign_in.contains(row.name)) << row.name;
    std::set<std::string> users;
    user_fields(row.args(), "", users);
    if (users.empty()) {
      EXPECT_TRUE(row.access.acting_user.empty()) << row.name;
    } else {
      // The one argument naming the acting user is taken from the session.
      EXPECT_EQ(users.size(), 1u) << row.name;
      EXPECT_EQ(std::string(row.access.acting_user), *users.begin()) << row.name;
    }
  }
}

class DoorAccessTest : public qs::testing::InitializedDatabaseTest, public qs::testing::Doors {
 protected:
  void SetUp() override {
    InitializedDatabaseTest::SetUp();
    set_db_path(path());
  }
  // Sends empty arguments, so a call that passes the access checks may still fail for another
  // reason. The tests therefore look only at whether the answer is kUnauthorized or kForbidden,
  // never at success.
  Kind kind_of(std::string_view name, const qs::testing::NetworkCaller& caller) const {
    return net_text(name, "{}", caller).kind;
  }
};

TEST_F(DoorAccessTest, SessionsAndRolesAreHeldAtTheDoor) {
  using qs::testing::signed_in;
  for (const CommandRow& row : all_commands()) {
    if (!row.served) continue;
    const Kind anonymous = kind_of(row.name, qs::testing::signed_out());
    if (row.access.session) {
      EXPECT_EQ(anonymous, Kind::kUnauthorized) << row.name;
    } else {
      EXPECT_NE(anonymous, Kind::kUnauthorized) << row.name;
    }
    const Kind cashier = kind_of(row.name, signed_in(1, "CASHIER"));
    // An equality rather than a one-way check: a cashier must be forbidden on admin rows and must
    // not be forbidden on the others.
    EXPECT_EQ(cashier == Kind::kForbidden, row.access.min_role == Role::kAdmin) << row.name;
    const Kind owner = kind_of(row.name, signed_in(1, "ADMIN"));
    EXPECT_NE(owner, Kind::kForbidden) << row.name;
    EXPECT_NE(owner, Kind::kUnauthorized) << row.name;
  }
}

}  // namespace
}  // namespace qs::commands
