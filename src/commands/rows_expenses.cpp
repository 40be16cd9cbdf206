// Commands of expenses and their categories.
#include "commands/command_table.h"
#include "expenses/expenses.h"
#include "expenses/expenses_csv.h"
#include "shell/shell_files.h"

namespace qs::commands {
namespace {

// Binds the commands of expenses and their categories to the expenses functions. Creating and
// listing take the expenses types themselves as argument records, while the smaller commands use
// records described here. The list and both CSV exports work from the same ExpenseFilter, and pass
// their output on through a `take` callback instead of returning a container. Voiding asks for an
// administrator; the other commands ask for staff.
struct CategoryNameArgs {
  std::string name;
};
constexpr auto describe_record(std::type_identity<CategoryNameArgs>) {
  using R = CategoryNameArgs;
  return record<R>("Args", field<&R::name>("name"));
}

struct VoidExpenseArgs {
  int64_t id = 0;
  int64_t voided_by = 0;
  std::string void_reason;
};
// "voided_by" is also the key the row passes to acting(), so the two strings have to change
// together.
constexpr auto describe_record(std::type_identity<VoidExpenseArgs>) {
  using R = VoidExpenseArgs;
  return record<R>("Args", field<&R::id>("id"), field<&R::voided_by>("voided_by"),
                   field<&R::void_reason>("void_reason"));
}

Result<std::vector<expenses::ExpenseCategory>> categories(Call& call, NoArgs) {
  return expenses::get_expense_categories(call.conn());
}

Result<int64_t> create_category(Call& call, CategoryNameArgs a) {
  return expenses::create_expense_category(call.conn(), a.name);
}

// NewExpense is the argument record itself, so no struct here stands between the command's keys
// and the expense. The row's acting("created_by") refers to a key of that type.
Status create_expense(Call& call, expenses::NewExpense a) {
  return expenses::create_expense(call.conn(), a);
}

// Rows go to `take` as for_each_expense produces them, so no vector of the whole list is held
// here. The Status tells how the walk ended, not what it found.
Status list_expenses(Call& call, expenses::ExpenseFilter a,
                     const db::RowTake<expenses::Expense>& take) {
  return expenses::for_each_expense(call.conn(), a, take);
}

// The list's filters and search, and the file the page chose for its export.
struct ExportExpensesArgs : expenses::ExpenseFilter {
  std::string path;
};
constexpr auto describe_record(std::type_identity<ExportExpensesArgs>) {
  using R = ExportExpensesArgs;
  // The shared helper lists the filter keys and gets "path" as an extra one, so a filter added
  // there reaches this export without a change here.
  return expenses::expense_filter_record<R>(field<&R::path>("path"));
}

// The expenses under the screen's filters and search written as its CSV to
// the chosen file, as the shell's file writes write (shell/shell_files.h):
// the page builds none of it, however many years the list covers.
Status export_expenses_csv(Call& call, ExportExpensesArgs a) {
  // `a` and `call` are captured by reference, so the lambda must not outlive this call. `a` goes
  // in whole, and its ExpenseFilter part selects the expenses.
  return shell::write_pieces_to_path(a.path, call.db_path(), [&](const CsvTake& take) {
    return expenses::expenses_csv(call.conn(), a, take);
  });
}

// Takes the plain filter, with no path: the text goes to the caller through `take`, while the
// content comes from the same expenses_csv as the file export.
Status expenses_csv_text(Call& call, expenses::ExpenseFilter a, const CsvTake& take) {
  return expenses::expenses_csv(call.conn(), a, take);
}

Status void_expense(Call& call, VoidExpenseArgs a) {
  // id and voided_by are both int64_t, so swapping them would compile and void the wrong expense:
  // for expense 40 voided by user 2 the call must read (40, 2, reason).
  return expenses::void_expense(call.conn(), a.id, a.voided_by, a.void_reason);
}

constexpr CommandRow kRows[] = {
    command<NoArgs, categories>("get_expense_categories", "dbState", Tx::kRead, staff()),
    command<CategoryNameArgs, create_category>("create_expense_category", "dbState", Tx::kWrite,
                                               staff()),
    command<expenses::NewExpense, create_expense>("create_expense", "dbState", Tx::kWrite,
                                                  staff().acting("created_by")),
    row_register<expenses::ExpenseFilter, expenses::Expense, list_expenses>(
        "list_expenses", "dbState", Tx::kRead, staff()),
    long_file_work(page_command<ExportExpensesArgs, export_expenses_csv>(
        "export_expenses_csv", "dbState", Tx::kRead, staff())),
    csv_answer<expenses::ExpenseFilter, expenses_csv_text>("export_expenses_csv_text", "dbState",
                                                           staff()),
    command<VoidExpenseArgs, void_expense>("void_expense", "dbState", Tx::kWrite,
                                           admin().acting("voided_by")),
};

}  // namespace

// Returns a view of the static table, not a copy; it stays valid for the whole run.
std::span<const CommandRow> expense_rows() { return kRows; }

}  // namespace qs::commands
