#include "commands/command_table.h"

#include <algorithm>
#include <vector>

#include "commands/argument_errors.h"

namespace qs::commands {
namespace {

std::vector<CommandRow> build_table() {
  std::vector<CommandRow> rows;
  for (auto area : {general_rows(), account_rows(), order_rows(), schedule_rows(), shell_rows(),
                    gdrive_rows()})
    rows.insert(rows.end(), area.begin(), area.end());
  std::ranges::sort(rows, {}, &CommandRow::name);
  return rows;
}

}  // namespace

std::span<const CommandRow> all_commands() {
  static const std::vector<CommandRow> table = build_table();
  return table;
}

const CommandRow* find_command(std::string_view name) {
  auto rows = all_commands();
  auto it = std::ranges::lower_bound(rows, name, {}, &CommandRow::name);
  return it != rows.end() && it->name == name ? &*it : nullptr;
}

Status require_state(const CommandRow& row, const InvokeContext& ctx) {
  if (!row.state_key.empty() && ctx.db_path.empty()) {
    return Error{state_not_registered_text(row.state_key, row.name)};
  }
  return Status::Ok();
}

}  // namespace qs::commands
