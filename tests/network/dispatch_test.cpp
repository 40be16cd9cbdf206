// The network door: served names, Args records and key-sorted results.
#include <gtest/gtest.h>

#include <span>

#include "support/doors.h"

namespace qs::commands {
namespace {

// One call and its exact reply. `args` is raw JSON text, so a case can hold broken or empty text,
// and `body` is compared whole: a string result keeps its JSON quotes, while a refusal is bare
// text.
struct Case {
  const char* cmd;
  std::string args;
  int status;
  std::string body;
};

// Mismatches are reported with EXPECT, so one wrong reply does not hide the cases after it; the
// command and its args are printed to tell the cases apart.
void expect_replies(std::span<const Case> cases) {
  for (const Case& c : cases) {
    const testing::DoorAnswer reply = testing::Doors().net_text(c.cmd, c.args);
    EXPECT_EQ(reply.status, c.status) << c.cmd << " " << c.args;
    EXPECT_EQ(reply.body, c.body) << c.cmd << " " << c.args;
  }
}

TEST(DispatchNetworkCommand, NamesOutsideTheServedSet) {
  // Names match exactly, by case and by spaces, and the refusal quotes the name as sent, hence the
  // two spaces after "greet ". The empty name comes with null args and is still refused for its
  // name, so the name is judged before the args.
  const Case cases[] = {
      {"GREET", R"({"name":"x"})", 400, "Command GREET is not exposed over local network server"},
      {"greet ", R"({"name":"x"})", 400, "Command greet  is not exposed over local network server"},
      {"", "null", 400, "Command  is not exposed over local network server"},
      {"no_such_command", "{}", 400,
       "Command no_such_command is not exposed over local network server"},
  };
  expect_replies(cases);
}

TEST(DispatchNetworkCommand, ArgsRecords) {
  // A record may come as an object or as an array of its fields in order; unknown keys are
  // ignored, whatever their type. Column 31 counts from the start of a body that opens with
  // {"cmd":"greet","args": (22 characters), where the stray brace is the ninth character of the
  // args. In the sums, 50% on 10000 gives 15000, less 10% is 13500; the 5% tax is taken on 13500
  // plus the 500 delivery, so 700, and the total is 14700.
  const Case cases[] = {
      {"greet", R"({"name":"Ann","Name":5})", 200,
       R"("Hello, Ann! Your counter is connected to Quorvel Sudvance.")"},
      {"greet", R"(["Ann"])", 200,
       R"("Hello, Ann! Your counter is connected to Quorvel Sudvance.")"},
      {"greet", "null", 400, "invalid type: null, expected struct Args"},
      {"greet", "", 400, "invalid type: null, expected struct Args"},
      {"greet", R"("Ann")", 400, R"(invalid type: string "Ann", expected struct Args)"},
      {"greet", "[]", 400, "invalid length 0, expected struct Args with 1 element"},
      {"greet", R"(["a","b"])", 400, "invalid length 2, expected fewer elements in array"},
      {"greet", R"({"Name":"x"})", 400, "missing field `name`"},
      {"greet", R"({"name":"a","name":"b"})", 400, "duplicate field `name`"},
      {"greet", R"({"name":true})", 400, "invalid type: boolean `true`, expected a string"},
      {"greet", R"({"name":)", 400,
       "Failed to parse the request body as JSON: parse error at line 1, column 31: syntax error "
       "while parsing value - unexpected '}'; expected '[', '{', or a literal"},
      {"calculate_financials",
       R"({"input":{"tax_enabled":true,"tax_rate_basis_points":500,"delivery_charge_cents":500,
           "discount_value":1000,"discount_type":"PERCENT","surcharge_basis_points":5000,
           "subtotal_cents":10000}})",
       200,
       R"({"delivery_charge_cents":500,"discount_cents":1500,"grand_total_cents":14700,)"
       R"("pre_discount_cents":15000,"subtotal_cents":10000,"surcharge_cents":5000,)"
       R"("tax_cents":700,"taxable_base_cents":13500})"},
      {"calculate_financials", R"({"input":{"subtotal_cents":"1"}})", 400,
       R"(invalid type: string "1", expected i64)"},
      {"calculate_financials", R"({"input":[1,"FIXED"]})", 400,
       "invalid length 4, expected struct OrderCalculationInput with 9 elements"},
      // A body's refusal is the server's failure to carry out a valid request.
      {"calculate_financials", R"([[9223372036854775807,"FIXED",1,0,"FIXED",0,0,0,false]])", 500,
       "The order amounts are too large to calculate"},
  };
  expect_replies(cases);
}

}  // namespace
}  // namespace qs::commands
