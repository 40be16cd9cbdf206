/*
 * Gathers the areas' rows into one table sorted by name on first use, finds rows in it by binary
 * search, and opens the transaction a row asks for.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <vector>

namespace qs::commands {
namespace {

std::vector<CommandRow> build_table() {
  std::vector<CommandRow> rows;
  for (auto area : {general_rows(), account_rows(), order_rows(), schedule_rows(), backup_rows(),
                    gdrive_rows(), shell_rows(), network_rows(), catalogue_rows(),
                    customer_rows()})
    rows.insert(rows.end(), area.begin(), area.end());
  std::ranges::sort(rows, {}, &CommandRow::name);
  return rows;
}

}  // namespace

std::span<const CommandRow> all_commands() {
  // Built once and never changed, so pointers from find_command stay valid.
  static const std::vector<CommandRow> table = build_table();
  return table;
}

const CommandRow* find_command(std::string_view name) {
  auto rows = all_commands();
  auto it = std::ranges::lower_bound(rows, name, {}, &CommandRow::name);
  // lower_bound gives the first name not below the one asked, so equality must still be checked.
  return it != rows.end() && it->name == name ? &*it : nullptr;
}

Result<std::optional<db::Transaction>> begin_unit_of_work(Call& call, Tx tx) {
  // An empty optional is success: commit_unit then has nothing to commit.
  if (tx == Tx::kNone) return std::optional<db::Transaction>();
  QS_ASSIGN_OR_RETURN(
      auto t,
      db::Transaction::begin(call.conn(), tx == Tx::kWrite ? db::Transaction::Mode::kImmediate
                                                           : db::Transaction::Mode::kDeferred));
  return std::optional<db::Transaction>(std::move(t));
}

}  // namespace qs::commands
