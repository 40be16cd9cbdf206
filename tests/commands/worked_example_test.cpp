// The worked example of adding a command in ARCHITECTURE.md, compiled from
// the document: the row it shows is the command table's row.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "commands/command_table.h"
#include "orders/payments.h"

namespace qs::commands {
namespace worked_example {
namespace {
#include "adding_a_command_row.inc"
}  // namespace
}  // namespace worked_example
namespace {

// Everything the door reads of a row, as text.
std::string described(const CommandRow& row) {
  std::string out = std::string(row.name) + " state=" + std::string(row.state_key) +
                    " tx=" + std::to_string(static_cast<int>(row.tx)) +
                    " served=" + std::to_string(row.served) +
                    " declared=" + std::to_string(row.access.declared) +
                    " session=" + std::to_string(row.access.session) +
                    " role=" + std::to_string(static_cast<int>(row.access.min_role)) +
                    " acting=" + std::string(row.access.acting_user) + "\npage args ";
  write_fields_shape(out, row.args(), ShapeUse::kRead, true);
  out += "\nnetwork args ";
  write_fields_shape(out, row.args(), ShapeUse::kRead, false);
  out += "\nresult ";
  row.result_shape(out);
  for (const FieldSpec& f : row.args()) {
    out += "\n" + std::string(f.key) + " alias=" + std::string(f.alias) +
           " page=" + std::string(f.page_key) +
           " presence=" + std::to_string(static_cast<int>(f.presence)) +
           " network=" + std::to_string(static_cast<int>(f.network_presence));
  }
  return out;
}

TEST(WorkedExample, TheDocumentsRowIsTheTables) {
  ASSERT_EQ(std::size(worked_example::kRows), 1u);
  const CommandRow& shown = worked_example::kRows[0];
  const CommandRow* served = find_command(shown.name);
  ASSERT_NE(served, nullptr) << shown.name;
  EXPECT_EQ(described(shown), described(*served));
}

}  // namespace
}  // namespace qs::commands
