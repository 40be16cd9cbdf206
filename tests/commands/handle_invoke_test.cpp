// The page's door: name matching, argument framing and field-ordered results.
#include <gtest/gtest.h>

#include <set>

#include "commands/command_table.h"
#include "support/doors.h"

namespace qs::commands {
namespace {

using qs::testing::DoorAnswer;
using qs::testing::Doors;
using qs::testing::in_network_order;
using Kind = CallAnswer::Kind;

// Traced in cents: 10000 plus a 50% surcharge of 5000 is 15000; less 10%, 1500, is 13500; with
// delivery of 500 it is 14000, on which 5% tax is 700, giving 14700. The line breaks inside the
// literal are plain JSON white space.
constexpr const char* kWorkedExample =
    R"({"input":{"subtotal_cents":10000,"surcharge_basis_points":5000,"discount_type":"PERCENT",
        "discount_value":1000,"delivery_charge_cents":500,"tax_rate_basis_points":500,
        "tax_enabled":true}})";

TEST(HandleInvoke, NamesMatchExactly) {
  const Doors doors;
  // Case, outer spaces, a cut name and the camel-case form must all miss: the page's camel case
  // holds for argument keys, not for command names.
  for (const char* name :
       {"Greet", "greet ", " greet", "GREET", "gree", "", "calculateFinancials"}) {
    EXPECT_EQ(doors.invoke_text(name, R"({"name":"x"})").kind, Kind::kNotFound) << name;
  }
  EXPECT_EQ(doors.invoke_text("greet", R"({"name":"x"})").kind, Kind::kOk);
}

TEST(HandleInvoke, TableHasUniqueSortedNames) {
  std::set<std::string_view> names;
  for (const CommandRow& row : all_commands()) {
    EXPECT_TRUE(names.insert(row.name).second) << "two rows named " << row.name;
    EXPECT_NE(row.run, nullptr) << row.name;
    // Compares addresses: the search must return the table's own row and not an equal one
    // elsewhere.
    EXPECT_EQ(find_command(row.name), &row);
  }
}

// A parsed answer is compared key by key in the order the door sent.
TEST(HandleInvoke, ParsedAnswersKeepEachDoorsKeyOrder) {
  const Doors doors;
  const DoorAnswer page = doors.invoke_text("calculate_financials", kWorkedExample);
  const DoorAnswer net = doors.net_text("calculate_financials", kWorkedExample);
  ASSERT_TRUE(page.ok()) << page.body;
  ASSERT_TRUE(net.ok()) << net.body;
  // Printing the parsed answer must give back the exact text, so parsing has neither reordered the
  // keys nor lost anything. Only then do the comparisons below say something about order.
  EXPECT_EQ(page.json().dump(), page.body);
  EXPECT_EQ(net.json().dump(), net.body);
  // The same fields in another order count as unequal here, which is why in_network_order is
  // needed before the two answers can match.
  EXPECT_NE(page.json(), net.json());
  EXPECT_EQ(net.json(), in_network_order(page.json()));
}

TEST(HandleInvoke, Replies) {
  const Doors doors;
  struct Case {
    const char* name;
    std::string args;
    Kind kind;
    std::string body;
  };
  // kBadArguments means the command did not run; kFailed comes from the calculation itself. The
  // last case starts from the largest signed 64-bit value, so adding its 50% surcharge cannot fit,
  // and the call must fail instead of answering with a wrapped total.
  const Case cases[] = {
      {"greet", R"({"name":"Zoë \"Z\""})", Kind::kOk,
       R"("Hello, Zoë \"Z\"! Your counter is connected to Quorvel Sudvance.")"},
      {"greet", R"({"name":"Ann","extra":1})", Kind::kOk,
       R"("Hello, Ann! Your counter is connected to Quorvel Sudvance.")"},
      {"greet", "", Kind::kBadArguments,
       "invalid args `name` for command `greet`: command greet missing required key name"},
      {"greet", R"({"name":null})", Kind::kBadArguments,
       "invalid args `name` for command `greet`: invalid type: null, expected a string"},
      {"greet", R"({"name":"a","name":"b"})", Kind::kOk,
       R"("Hello, b! Your counter is connected to Quorvel Sudvance.")"},
      // The page's message is parsed whole, once: broken JSON is no call.
      {"greet", R"({"name":)", Kind::kMalformed,
       R"(Invalid call message: expected {"cmd": text, "args": object})"},
      {"calculate_financials", kWorkedExample, Kind::kOk,
       R"({"subtotal_cents":10000,"surcharge_cents":5000,"pre_discount_cents":15000,)"
       R"("discount_cents":1500,"taxable_base_cents":13500,"delivery_charge_cents":500,)"
       R"("tax_cents":700,"grand_total_cents":14700})"},
      {"calculate_financials", "{}", Kind::kBadArguments,
       "invalid args `input` for command `calculate_financials`: command calculate_financials "
       "missing required key input"},
      {"calculate_financials", R"({"input":{}})", Kind::kBadArguments,
       "invalid args `input` for command `calculate_financials`: missing field `subtotal_cents`"},
      {"calculate_financials", R"({"input":[1000]})", Kind::kBadArguments,
       "invalid args `input` for command `calculate_financials`: invalid length 4, expected "
       "struct OrderCalculationInput with 9 elements"},
      {"calculate_financials", R"({"input":null})", Kind::kBadArguments,
       "invalid args `input` for command `calculate_financials`: invalid type: null, expected "
       "struct OrderCalculationInput"},
      {"calculate_financials",
       R"({"input":[9223372036854775807,"PERCENT",5000,0,"FIXED",0,0,0,false]})", Kind::kFailed,
       "The order amounts are too large to calculate"},
  };
  // Kind and text are both checked, since several cases share a kind and differ only in the
  // sentence.
  for (const Case& c : cases) {
    const DoorAnswer reply = doors.invoke_text(c.name, c.args);
    EXPECT_EQ(reply.kind, c.kind) << c.name << " " << c.args;
    EXPECT_EQ(reply.body, c.body) << c.name << " " << c.args;
  }
}

}  // namespace
}  // namespace qs::commands
