// Commands of orders and payments.
#include "commands/acting_user.h"
#include "commands/command_table.h"
#include "commands/input_record_specs.h"
#include "orders/balances.h"
#include "orders/financials.h"
#include "orders/order_create.h"
#include "orders/order_items.h"
#include "orders/order_queries.h"
#include "orders/order_status.h"
#include "orders/payments.h"

namespace qs::commands {
namespace {

struct CalculateFinancialsArgs {
  orders::OrderCalculationInput input;
};

struct CreateOrderArgs {
  CreateOrderInput input;
  std::optional<int64_t> client_preview_cents;
};

// The page must send the page's limit and offset; the network pages by 15.
struct ListOrdersArgs {
  std::optional<std::string> search;
  std::optional<std::string> status;
  std::optional<std::string> payment_status;
  std::optional<std::string> expected_delivery_date;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
  int64_t limit = 0;
  int64_t offset = 0;
};
struct ListOrdersNetworkArgs {
  std::optional<std::string> search;
  std::optional<std::string> status;
  std::optional<std::string> payment_status;
  std::optional<std::string> expected_delivery_date;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
  std::optional<int64_t> limit;
  std::optional<int64_t> offset;
};

struct OrderIdArgs {
  int64_t order_id = 0;
};

struct UpdateOrderStatusArgs {
  int64_t order_id = 0;
  std::string new_status;
  int64_t changed_by = 0;
  std::optional<std::string> notes;
};

struct CancelOrderArgs {
  int64_t order_id = 0;
  int64_t cancelled_by = 0;
  std::string reason;
};

struct UpdateOrderItemsArgs {
  int64_t order_id = 0;
  int64_t user_id = 0;
  std::vector<OrderItemInput> items;
};
// Client terminals may name the order and the user in either key form.
struct UpdateOrderItemsNetworkArgs {
  std::optional<int64_t> order_id;
  std::optional<int64_t> order_id_camel;
  std::optional<int64_t> user_id;
  std::optional<int64_t> user_id_camel;
  std::vector<OrderItemInput> items;
};

struct RecordPaymentArgs {
  RecordPaymentInput input;
};

struct VoidPaymentArgs {
  int64_t payment_id = 0;
  int64_t voided_by = 0;
  std::string reason;
};

struct ListPaymentsArgs {
  std::optional<std::string> search;
  std::optional<std::string> payment_method;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
};

}  // namespace

template <>
struct RecordSpec<CalculateFinancialsArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<CalculateFinancialsArgs>(field<&CalculateFinancialsArgs::input>("input"));
};

template <>
struct RecordSpec<CreateOrderArgs> {
  using R = CreateOrderArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::input>("input"),
      field<&R::client_preview_cents>("client_preview_cents").page_key("clientPreviewCents"));
};

template <>
struct RecordSpec<ListOrdersArgs> {
  using R = ListOrdersArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::search>("search"), field<&R::status>("status"),
      field<&R::payment_status>("payment_status").page_key("paymentStatus"),
      field<&R::expected_delivery_date>("expected_delivery_date").page_key("expectedDeliveryDate"),
      field<&R::from_date>("from_date").page_key("fromDate"),
      field<&R::to_date>("to_date").page_key("toDate"), field<&R::limit>("limit"),
      field<&R::offset>("offset"));
};

template <>
struct RecordSpec<ListOrdersNetworkArgs> {
  using R = ListOrdersNetworkArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::search>("search"), field<&R::status>("status"),
                   field<&R::payment_status>("payment_status"),
                   field<&R::expected_delivery_date>("expected_delivery_date"),
                   field<&R::from_date>("from_date"), field<&R::to_date>("to_date"),
                   field<&R::limit>("limit"), field<&R::offset>("offset"));
};

template <>
struct RecordSpec<OrderIdArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<OrderIdArgs>(field<&OrderIdArgs::order_id>("order_id").page_key("orderId"));
};

template <>
struct RecordSpec<UpdateOrderStatusArgs> {
  using R = UpdateOrderStatusArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::order_id>("order_id").page_key("orderId"),
      field<&R::new_status>("new_status").page_key("newStatus"),
      field<&R::changed_by>("changed_by").page_key("userId"), field<&R::notes>("notes"));
};

template <>
struct RecordSpec<CancelOrderArgs> {
  using R = CancelOrderArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::order_id>("order_id").page_key("orderId"),
      field<&R::cancelled_by>("cancelled_by").page_key("userId"), field<&R::reason>("reason"));
};

template <>
struct RecordSpec<UpdateOrderItemsArgs> {
  using R = UpdateOrderItemsArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::order_id>("order_id").page_key("orderId"),
                   field<&R::user_id>("user_id").page_key("userId"), field<&R::items>("items"));
};

template <>
struct RecordSpec<UpdateOrderItemsNetworkArgs> {
  using R = UpdateOrderItemsNetworkArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::order_id>("order_id"), field<&R::order_id_camel>("orderId"),
      field<&R::user_id>("user_id"), field<&R::user_id_camel>("userId"), field<&R::items>("items"));
};

template <>
struct RecordSpec<RecordPaymentArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<RecordPaymentArgs>(field<&RecordPaymentArgs::input>("input"));
};

template <>
struct RecordSpec<VoidPaymentArgs> {
  using R = VoidPaymentArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::payment_id>("payment_id").page_key("paymentId"),
                   field<&R::voided_by>("voided_by").page_key("voidedBy"),
                   field<&R::reason>("reason").page_key("voidReason"));
};

template <>
struct RecordSpec<ListPaymentsArgs> {
  using R = ListPaymentsArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::search>("search"), field<&R::payment_method>("payment_method").page_key("method"),
      field<&R::start_date>("start_date").page_key("startDate"),
      field<&R::end_date>("end_date").page_key("endDate"));
};

namespace {

Result<orders::OrderFinancials> calculate(const InvokeContext&, CalculateFinancialsArgs args) {
  return orders::calculate_financials(args.input);
}

Result<orders::PosInitData> pos_init_data(const InvokeContext& ctx, NoArgs) {
  return orders::get_pos_init_data(ctx.db_path);
}

Result<orders::OrderCreated> create_order(const InvokeContext& ctx, CreateOrderArgs args) {
  args.input.created_by = acting_user(ctx, args.input.created_by);
  return orders::create_order(ctx.db_path, args.input, args.client_preview_cents);
}

orders::OrderListFilter order_filter(auto& args) {
  return {std::move(args.search),         std::move(args.status),
          std::move(args.payment_status), std::move(args.expected_delivery_date),
          std::move(args.from_date),      std::move(args.to_date)};
}

Result<std::vector<orders::OrderListRow>> list_orders(const InvokeContext& ctx,
                                                      ListOrdersArgs args) {
  return orders::list_orders(ctx.db_path, order_filter(args), args.limit, args.offset);
}

Result<std::vector<orders::OrderListRow>> list_orders_network(const InvokeContext& ctx,
                                                              ListOrdersNetworkArgs args) {
  return orders::list_orders(ctx.db_path, order_filter(args), args.limit.value_or(15),
                             args.offset.value_or(0));
}

Result<orders::OrderDetail> order_details(const InvokeContext& ctx, OrderIdArgs args) {
  return orders::get_order_details(ctx.db_path, args.order_id);
}

Status update_order_status(const InvokeContext& ctx, UpdateOrderStatusArgs args) {
  return orders::update_order_status(ctx.db_path, args.order_id, args.new_status,
                                     acting_user(ctx, args.changed_by), args.notes);
}

Status cancel_order(const InvokeContext& ctx, CancelOrderArgs args) {
  return orders::cancel_order(ctx.db_path, args.order_id, acting_user(ctx, args.cancelled_by),
                              args.reason);
}

Status update_order_items(const InvokeContext& ctx, UpdateOrderItemsArgs args) {
  return orders::update_order_items(ctx.db_path, args.order_id, acting_user(ctx, args.user_id),
                                    args.items);
}

CommandOutcome update_order_items_network(const InvokeContext& ctx,
                                          UpdateOrderItemsNetworkArgs args) {
  const std::optional<int64_t> order_id = args.order_id ? args.order_id : args.order_id_camel;
  if (!order_id) return CommandOutcome::bad_arguments("Missing order_id");
  const int64_t user_id = args.user_id.value_or(args.user_id_camel.value_or(1));
  return to_outcome(
      orders::update_order_items(ctx.db_path, *order_id, acting_user(ctx, user_id), args.items));
}

Status record_payment(const InvokeContext& ctx, RecordPaymentArgs args) {
  args.input.recorded_by = acting_user(ctx, args.input.recorded_by);
  return orders::record_payment(ctx.db_path, args.input);
}

Result<std::vector<orders::PaymentRow>> order_payments(const InvokeContext& ctx, OrderIdArgs args) {
  return orders::get_order_payments(ctx.db_path, args.order_id);
}

Status void_payment(const InvokeContext& ctx, VoidPaymentArgs args) {
  return orders::void_payment(ctx.db_path, args.payment_id, acting_user(ctx, args.voided_by),
                              args.reason);
}

Result<std::vector<orders::PaymentListRow>> list_payments(const InvokeContext& ctx,
                                                          ListPaymentsArgs args) {
  return orders::list_payments(ctx.db_path, {std::move(args.search), std::move(args.payment_method),
                                             std::move(args.start_date), std::move(args.end_date)});
}

Result<std::vector<orders::OutstandingCustomer>> outstanding(const InvokeContext& ctx, NoArgs) {
  return orders::get_outstanding(ctx.db_path);
}

constexpr CommandRow kRows[] = {
    served<CalculateFinancialsArgs, calculate>("calculate_financials"),
    served<NoArgs, pos_init_data>("get_pos_init_data", "dbPath"),
    served<CreateOrderArgs, create_order>("create_order", "dbPath"),
    {"list_orders", "dbPath", &run_from_page<ListOrdersArgs, list_orders>,
     &run_from_network<ListOrdersNetworkArgs, list_orders_network>},
    served<OrderIdArgs, order_details>("get_order_details", "dbPath"),
    served<UpdateOrderStatusArgs, update_order_status>("update_order_status", "dbPath"),
    served<CancelOrderArgs, cancel_order>("cancel_order", "dbPath"),
    {"update_order_items", "dbPath", &run_from_page<UpdateOrderItemsArgs, update_order_items>,
     &run_from_network<UpdateOrderItemsNetworkArgs, update_order_items_network>},
    served<RecordPaymentArgs, record_payment>("record_payment", "dbPath"),
    served<OrderIdArgs, order_payments>("get_order_payments", "dbPath"),
    served<VoidPaymentArgs, void_payment>("void_payment", "dbPath"),
    served<ListPaymentsArgs, list_payments>("list_payments", "dbPath"),
    served<NoArgs, outstanding>("get_outstanding", "dbPath"),
};

}  // namespace

std::span<const CommandRow> order_rows() { return kRows; }

}  // namespace qs::commands
