// Commands of the customer book.
#include "commands/command_table.h"
#include "commands/import_args.h"
#include "customers/customer.h"
#include "customers/customer_changes.h"
#include "customers/customer_import.h"
#include "customers/customer_ledger.h"
#include "db/database.h"

namespace qs::commands {
namespace {

// Binds the customer book's commands to the customers functions: listing, saving, details,
// deletion and CSV import. Arguments arrive in the records described here, and a handler unpacks
// them and passes them on with the connection of its Call. The import does one step more than the
// others, refreshing the database's statistics once the rows are in. Deleting and importing ask
// for an administrator, the remaining commands for staff.
struct GetCustomersArgs {
  std::optional<std::string> search;
  std::optional<bool> active_only;
  std::optional<bool> has_outstanding;
  std::optional<int64_t> limit;
  std::optional<int64_t> offset;
};
constexpr auto describe_record(std::type_identity<GetCustomersArgs>) {
  using R = GetCustomersArgs;
  // Only limit carries a network cap, kMaxNetworkListRows; offset has none, so a client terminal
  // can still page to the end of a long list.
  return record<R>("Args", field<&R::search>("search"), field<&R::active_only>("active_only"),
                   field<&R::has_outstanding>("has_outstanding"),
                   field<&R::limit>("limit").network_limit(kMaxNetworkListRows),
                   field<&R::offset>("offset"));
}

struct SaveCustomerArgs {
  customers::SaveCustomerInput input;
};
constexpr auto describe_record(std::type_identity<SaveCustomerArgs>) {
  using R = SaveCustomerArgs;
  // The customer's fields sit one level down, under "input", which is why the row names the acting
  // user as "input.created_by" and not "created_by".
  return record<R>("Args", field<&R::input>("input"));
}

struct CustomerIdArgs {
  int64_t customer_id = 0;
};
constexpr auto describe_record(std::type_identity<CustomerIdArgs>) {
  using R = CustomerIdArgs;
  return record<R>("Args", field<&R::customer_id>("customer_id"));
}

Result<std::vector<customers::Customer>> get_customers(Call& call, GetCustomersArgs a) {
  // Filled by position: search, active only, has outstanding, limit, offset. A flag left out
  // counts as false, so a call with just has_outstanding = true passes {none, false, true, none,
  // none}. limit and offset stay optional, and their absence is left for query_customers to
  // handle.
  return customers::query_customers(call.conn(),
                                    {std::move(a.search), a.active_only.value_or(false),
                                     a.has_outstanding.value_or(false), a.limit, a.offset});
}

Result<customers::SaveCustomerResult> save_customer(Call& call, SaveCustomerArgs a) {
  return customers::save_customer(call.conn(), a.input);
}

Result<customers::CustomerDetails> customer_details(Call& call, CustomerIdArgs a) {
  return customers::get_customer_details(call.conn(), a.customer_id);
}

Status delete_customer(Call& call, CustomerIdArgs a) {
  return customers::delete_customer(call.conn(), a.customer_id);
}

Result<ImportSummary> import_customers(Call& call, ImportCsvArgs a) {
  // On failure the macro returns the error at once, so the statistics are refreshed only after an
  // import that succeeded.
  QS_ASSIGN_OR_RETURN(auto summary,
                      customers::import_customers_csv(call.conn(), a.csv_content, a.operator_id));
  // An import can multiply the customer book in one go; plans chosen from
  // statistics of the old size would stay until the next start. Stale
  // statistics only cost speed, so a failed refresh never fails the import.
  (void)db::refresh_statistics(call.conn());
  return summary;
}

constexpr CommandRow kRows[] = {
    command<GetCustomersArgs, get_customers>("get_customers", "dbPath", Tx::kRead, staff()),
    command<SaveCustomerArgs, save_customer>("save_customer", "dbPath", Tx::kWrite,
                                             staff().acting("input.created_by")),
    command<CustomerIdArgs, customer_details>("get_customer_details", "dbPath", Tx::kRead, staff()),
    command<CustomerIdArgs, delete_customer>("delete_customer", "dbPath", Tx::kWrite, admin()),
    // Updates existing customers: an administrator's task, like the screen's.
    command<ImportCsvArgs, import_customers>("import_customers_csv", "dbPath", Tx::kWrite,
                                             admin().acting("operator_id")),
};

}  // namespace

// The table is private to this file's unnamed namespace; other code reaches it through this span,
// which stays valid because kRows is static.
std::span<const CommandRow> customer_rows() { return kRows; }

}  // namespace qs::commands
