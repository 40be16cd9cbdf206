// Commands of orders and payments.
#include "commands/command_table.h"
#include "commands/page_window.h"
#include "orders/balances.h"
#include "orders/financials.h"
#include "orders/order_create.h"
#include "orders/order_inputs.h"
#include "orders/order_items.h"
#include "orders/order_queries.h"
#include "orders/order_status.h"
#include "orders/outstanding_csv.h"
#include "orders/payments.h"
#include "orders/payments_csv.h"
#include "shell/shell_files.h"

namespace qs::commands {
namespace {

// Binds the commands of orders, payments and outstanding balances to the orders functions. A row
// of kRows selects an argument record and a handler, and the handler passes the fields on with the
// connection of its Call. Long lists come in several forms: row by row through a `take` callback,
// as one page with a limit and offset, and as CSV, either to a file or as text. The forms of one
// list share their filter types or keys, so a filter change has to be followed through all of
// them. The price calculation alone uses no connection.
struct CalculateFinancialsArgs {
  orders::OrderCalculationInput input;
};
constexpr auto describe_record(std::type_identity<CalculateFinancialsArgs>) {
  using R = CalculateFinancialsArgs;
  return record<R>("Args", field<&R::input>("input"));
}

struct CreateOrderArgs {
  orders::CreateOrderInput input;
  std::optional<int64_t> client_preview_cents;
};
constexpr auto describe_record(std::type_identity<CreateOrderArgs>) {
  using R = CreateOrderArgs;
  // client_preview_cents sits beside "input", not inside it, while the user is named within it;
  // the row therefore says "input.created_by".
  return record<R>("Args", field<&R::input>("input"),
                   field<&R::client_preview_cents>("client_preview_cents"));
}

// The page sends its own limit and offset; a client terminal pages by 15.
struct ListOrdersArgs {
  std::optional<std::string> search;
  std::optional<std::string> status;
  std::optional<std::string> payment_status;
  std::optional<std::string> expected_delivery_date;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
  // These two initial values are what a client terminal gets when it leaves the keys out: the
  // first 15 rows. With a limit of 15, the third page has offset 30.
  int64_t limit = 15;
  int64_t offset = 0;
};
constexpr auto describe_record(std::type_identity<ListOrdersArgs>) {
  using R = ListOrdersArgs;
  // The six filters are optional for both kinds of caller. limit and offset may be left out over
  // the network only, and a limit from there is also held to kMaxNetworkListRows.
  return record<R>("Args", field<&R::search>("search"), field<&R::status>("status"),
                   field<&R::payment_status>("payment_status"),
                   field<&R::expected_delivery_date>("expected_delivery_date"),
                   field<&R::from_date>("from_date"), field<&R::to_date>("to_date"),
                   field<&R::limit>("limit").network_optional().network_limit(kMaxNetworkListRows),
                   field<&R::offset>("offset").network_optional());
}

struct OrderIdArgs {
  int64_t order_id = 0;
};
constexpr auto describe_record(std::type_identity<OrderIdArgs>) {
  using R = OrderIdArgs;
  return record<R>("Args", field<&R::order_id>("order_id"));
}

struct UpdateOrderStatusArgs {
  int64_t order_id = 0;
  std::string new_status;
  int64_t changed_by = 0;
  std::optional<std::string> notes;
};
constexpr auto describe_record(std::type_identity<UpdateOrderStatusArgs>) {
  using R = UpdateOrderStatusArgs;
  // The page sends this user under "userId". The row's acting("changed_by") uses the field's main
  // key, so the page's name for it can change without touching the row.
  return record<R>("Args", field<&R::order_id>("order_id"), field<&R::new_status>("new_status"),
                   field<&R::changed_by>("changed_by").page_key("userId"),
                   field<&R::notes>("notes"));
}

struct CancelOrderArgs {
  int64_t order_id = 0;
  int64_t cancelled_by = 0;
  std::string reason;
};
constexpr auto describe_record(std::type_identity<CancelOrderArgs>) {
  using R = CancelOrderArgs;
  // As with the status change, the page's key for the user is "userId" while the row names
  // "cancelled_by".
  return record<R>("Args", field<&R::order_id>("order_id"),
                   field<&R::cancelled_by>("cancelled_by").page_key("userId"),
                   field<&R::reason>("reason"));
}

// A client terminal may name the order and the user in either key form
// (the snake_case one wins) and may leave the user out: user 1.
struct UpdateOrderItemsArgs {
  int64_t order_id = 0;
  // The 1 here is the user a client terminal gets by leaving the key out; changing it changes who
  // such edits are recorded under.
  int64_t user_id = 1;
  std::vector<orders::OrderItemInput> items;
};
constexpr auto describe_record(std::type_identity<UpdateOrderItemsArgs>) {
  using R = UpdateOrderItemsArgs;
  // From a client terminal, {"orderId": 7, "items": []} gives order 7 and user 1. With both
  // "user_id": 3 and "userId": 4 the user is 3. With neither form of the order's key the answer is
  // the text "Missing order_id", which clients may see, so keep it stable.
  return record<R>(
      "Args",
      field<&R::order_id>("order_id").fallback("orderId").network_missing_text("Missing order_id"),
      field<&R::user_id>("user_id").fallback("userId").network_optional(),
      field<&R::items>("items"));
}

struct RecordPaymentArgs {
  orders::RecordPaymentInput input;
};
constexpr auto describe_record(std::type_identity<RecordPaymentArgs>) {
  using R = RecordPaymentArgs;
  return record<R>("Args", field<&R::input>("input"));
}

struct VoidPaymentArgs {
  int64_t payment_id = 0;
  int64_t voided_by = 0;
  std::string reason;
};
constexpr auto describe_record(std::type_identity<VoidPaymentArgs>) {
  using R = VoidPaymentArgs;
  // The page calls the reason "voidReason" here, whereas cancel_order's reason has no separate
  // page key. The two records cannot be swapped for each other.
  return record<R>("Args", field<&R::payment_id>("payment_id"), field<&R::voided_by>("voided_by"),
                   field<&R::reason>("reason").page_key("voidReason"));
}

// Adds no field to PaymentListFilter. It is the type the describe_record overload below is chosen
// by, and the base of the page and export records.
struct ListPaymentsArgs : orders::PaymentListFilter {};

// The register's filter keys, written once for the whole list, its pages
// and its export, followed by `more` of R's own.
template <class R>
constexpr auto payment_filter_record(auto... more) {
  // The members are named through R, so the same list works for any record that inherits the
  // filter. The page's key for payment_method is "method". `more` comes last and may be empty, as
  // it is for the plain list.
  return args_record<R>(
      field<&R::search>("search"), field<&R::payment_method>("payment_method").page_key("method"),
      field<&R::start_date>("start_date"), field<&R::end_date>("end_date"), more...);
}

constexpr auto describe_record(std::type_identity<ListPaymentsArgs>) {
  return payment_filter_record<ListPaymentsArgs>();
}

// The register's filters and the window of one page.
struct ListPaymentsPageArgs : ListPaymentsArgs, PageWindow {};
constexpr auto describe_record(std::type_identity<ListPaymentsPageArgs>) {
  // Only the filter keys are named here. limit and offset are members of the PageWindow base, from
  // which list_payments_page reads them.
  return payment_filter_record<ListPaymentsPageArgs>();
}

// The register's filters and the file the page chose for its export.
struct ExportPaymentsArgs : ListPaymentsArgs {
  std::string path;
};
constexpr auto describe_record(std::type_identity<ExportPaymentsArgs>) {
  using R = ExportPaymentsArgs;
  // "path" is the one key this record adds to the shared filter keys.
  return payment_filter_record<R>(field<&R::path>("path"));
}

// Works from the input alone, so the Call is left unnamed and the row has no database key and
// Tx::kNone. If the calculation ever needs stored prices, the row must change with it.
Result<orders::OrderFinancials> calculate(Call&, CalculateFinancialsArgs a) {
  return orders::calculate_financials(a.input);
}

Result<orders::PosInitData> pos_init_data(Call& call, NoArgs) {
  return orders::get_pos_init_data(call.conn());
}

// The preview amount is passed on as it came, absent or not; nothing is compared or filled in
// here.
Result<orders::OrderCreated> create_order(Call& call, CreateOrderArgs a) {
  return orders::create_order(call.conn(), a.input, a.client_preview_cents);
}

Result<std::vector<orders::OrderListRow>> list_orders(Call& call, ListOrdersArgs a) {
  // All six filters have the same type and are matched by position, so the order here must follow
  // the fields of the filter struct. Exchanging status and payment_status, for example, would
  // compile and filter on the wrong column.
  return orders::list_orders(
      call.conn(),
      {std::move(a.search), std::move(a.status), std::move(a.payment_status),
       std::move(a.expected_delivery_date), std::move(a.from_date), std::move(a.to_date)},
      a.limit, a.offset);
}

Result<orders::OrderDetail> order_details(Call& call, OrderIdArgs a) {
  return orders::get_order_details(call.conn(), a.order_id);
}

Status update_order_status(Call& call, UpdateOrderStatusArgs a) {
  return orders::update_order_status(call.conn(), a.order_id, a.new_status, a.changed_by, a.notes);
}

Status cancel_order(Call& call, CancelOrderArgs a) {
  return orders::cancel_order(call.conn(), a.order_id, a.cancelled_by, a.reason);
}

Status update_order_items(Call& call, UpdateOrderItemsArgs a) {
  // order_id and user_id are both int64_t and go in that order; swapped, they would compile and
  // edit another order.
  return orders::update_order_items(call.conn(), a.order_id, a.user_id, a.items);
}

Status record_payment(Call& call, RecordPaymentArgs a) {
  return orders::record_payment(call.conn(), a.input);
}

// Shares OrderIdArgs with order_details, so a key added to that record would appear in both
// commands.
Result<std::vector<orders::PaymentRow>> order_payments(Call& call, OrderIdArgs a) {
  return orders::get_order_payments(call.conn(), a.order_id);
}

Status void_payment(Call& call, VoidPaymentArgs a) {
  return orders::void_payment(call.conn(), a.payment_id, a.voided_by, a.reason);
}

// Hands each payment to `take` and builds no list here. list_payments_page answers the same
// filters with one page as a value.
Status list_payments(Call& call, ListPaymentsArgs a,
                     const db::RowTake<orders::PaymentListRow>& take) {
  return orders::for_each_payment(call.conn(), a, take);
}

// The register under the filters written as the payments screen's CSV to
// the chosen file, as the shell's file writes write (shell/shell_files.h):
// the page holds none of it, whatever its size.
Status export_payments_csv(Call& call, ExportPaymentsArgs a) {
  // The pieces are written as payments_csv produces them. The lambda uses `call` and `a` by
  // reference, so it must run before this handler returns.
  return shell::write_pieces_to_path(a.path, call.db_path(), [&](const CsvTake& take) {
    return orders::payments_csv(call.conn(), a, take);
  });
}

// The same CSV as its text, for a client terminal to write to its own file.
Status payments_csv_text(Call& call, ListPaymentsArgs a, const CsvTake& take) {
  // Takes ListPaymentsArgs without a path and calls the same payments_csv as the file export, so
  // both give the same columns for the same filters.
  return orders::payments_csv(call.conn(), a, take);
}

// The outstanding list's filter and sort and the window of one page.
struct OutstandingPageArgs : orders::OutstandingFilter, PageWindow {};
constexpr auto describe_record(std::type_identity<OutstandingPageArgs>) {
  using R = OutstandingPageArgs;
  // "search" is written out here and in the two outstanding records below, with no shared helper
  // as the payments have. A new filter key for this list must be added to each record that should
  // accept it.
  return args_record<R>(field<&R::search>("search"), field<&R::sort>("sort"));
}

Result<orders::PaymentListPage> list_payments_page(Call& call, ListPaymentsPageArgs a) {
  // `a` is passed whole for its filter part; limit and offset go separately because they belong to
  // the PageWindow base, not to the filter.
  return orders::list_payments_page(call.conn(), a, a.limit, a.offset);
}

// The outstanding list's search.
struct OutstandingSearchArgs {
  std::optional<std::string> search;
};
constexpr auto describe_record(std::type_identity<OutstandingSearchArgs>) {
  using R = OutstandingSearchArgs;
  return args_record<R>(field<&R::search>("search"));
}

// The outstanding list's search and the file the page chose for its export.
struct ExportOutstandingArgs : OutstandingSearchArgs {
  std::string path;
};
constexpr auto describe_record(std::type_identity<ExportOutstandingArgs>) {
  using R = ExportOutstandingArgs;
  // A derived record's keys are not taken from its base's description, so "search" is named again
  // beside "path".
  return args_record<R>(field<&R::search>("search"), field<&R::path>("path"));
}

// The owing customers under the search written as the outstanding screen's
// CSV to the chosen file, as export_payments_csv writes the register.
Status export_outstanding_csv(Call& call, ExportOutstandingArgs a) {
  // Passes only the search. The paged list's sort has no key in this record, so the file does not
  // follow a sort chosen on the screen.
  return shell::write_pieces_to_path(a.path, call.db_path(), [&](const CsvTake& take) {
    return orders::outstanding_csv(call.conn(), a.search, take);
  });
}

Status outstanding_csv_text(Call& call, OutstandingSearchArgs a, const CsvTake& take) {
  return orders::outstanding_csv(call.conn(), a.search, take);
}

// Takes no arguments, so the search and sort of the paged form do not apply here; the rows go to
// `take` one by one.
Status outstanding(Call& call, NoArgs, const db::RowTake<orders::OutstandingCustomer>& take) {
  return orders::for_each_outstanding(call.conn(), take);
}

// The paged form, with filter and window split as in list_payments_page: `a` supplies search and
// sort, and its PageWindow part the limit and offset.
Result<orders::OutstandingPage> outstanding_page(Call& call, OutstandingPageArgs a) {
  return orders::get_outstanding_page(call.conn(), a, a.limit, a.offset);
}

// The three exports to a file are page commands, because their path is one of this machine; their
// *_text counterparts give the CSV to other callers. Voiding a payment asks for an administrator,
// while cancelling an order asks for staff. The strings in acting() must match keys of the record
// in the same row, with a dot for a nested one.
constexpr CommandRow kRows[] = {
    command<CalculateFinancialsArgs, calculate>("calculate_financials", {}, Tx::kNone, staff()),
    command<NoArgs, pos_init_data>("get_pos_init_data", "dbPath", Tx::kRead, staff()),
    command<CreateOrderArgs, create_order>("create_order", "dbPath", Tx::kWrite,
                                           staff().acting("input.created_by")),
    command<ListOrdersArgs, list_orders>("list_orders", "dbPath", Tx::kRead, staff()),
    command<OrderIdArgs, order_details>("get_order_details", "dbPath", Tx::kRead, staff()),
    command<UpdateOrderStatusArgs, update_order_status>("update_order_status", "dbPath", Tx::kWrite,
                                                        staff().acting("changed_by")),
    command<CancelOrderArgs, cancel_order>("cancel_order", "dbPath", Tx::kWrite,
                                           staff().acting("cancelled_by")),
    command<UpdateOrderItemsArgs, update_order_items>("update_order_items", "dbPath", Tx::kWrite,
                                                      staff().acting("user_id")),
    command<RecordPaymentArgs, record_payment>("record_payment", "dbPath", Tx::kWrite,
                                               staff().acting("input.recorded_by")),
    command<OrderIdArgs, order_payments>("get_order_payments", "dbPath", Tx::kRead, staff()),
    command<VoidPaymentArgs, void_payment>("void_payment", "dbPath", Tx::kWrite,
                                           admin().acting("voided_by")),
    row_register<ListPaymentsArgs, orders::PaymentListRow, list_payments>("list_payments", "dbPath",
                                                                          Tx::kRead, staff()),
    command<ListPaymentsPageArgs, list_payments_page>("list_payments_page", "dbPath", Tx::kRead,
                                                      staff()),
    long_file_work(page_command<ExportPaymentsArgs, export_payments_csv>(
        "export_payments_csv", "dbPath", Tx::kRead, staff())),
    csv_answer<ListPaymentsArgs, payments_csv_text>("export_payments_csv_text", "dbPath", staff()),
    row_register<NoArgs, orders::OutstandingCustomer, outstanding>("get_outstanding", "dbPath",
                                                                   Tx::kRead, staff()),
    long_file_work(page_command<ExportOutstandingArgs, export_outstanding_csv>(
        "export_outstanding_csv", "dbPath", Tx::kRead, staff())),
    csv_answer<OutstandingSearchArgs, outstanding_csv_text>("export_outstanding_csv_text", "dbPath",
                                                            staff()),
    command<OutstandingPageArgs, outstanding_page>("get_outstanding_page", "dbPath", Tx::kRead,
                                                   staff()),
};

}  // namespace

// The span refers to the static table itself, so callers may keep it for the whole run.
std::span<const CommandRow> order_rows() { return kRows; }

}  // namespace qs::commands
