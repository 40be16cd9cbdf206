// The input records that order commands take as one argument (or a list of
// them), read from either door and handed to the bodies fully read. Reading
// checks kind and presence only; the bodies judge the values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/record.h"

namespace qs::orders {

// One garment line, priced by price_lines and written by insert_order_lines. The names travel with
// the optional ids because the order_items row keeps them, and the order details read them from
// there without a catalogue lookup.
struct OrderItemInput {
  std::optional<int64_t> item_id;
  std::string item_name;
  std::optional<int64_t> service_id;
  std::string service_name;
  // Pieces on the line. price_lines sets no lower limit of its own; a quantity below 1 is refused
  // by the database when the row is inserted.
  int64_t quantity = 0;
  // Price of a single piece: 3 pieces at 250 make a line total of 750. Zero is accepted, a
  // negative price is not.
  int64_t unit_price_cents = 0;
};
// The tag argument selects the overload by type alone, so no record has to exist to be described.
// The quoted names are independent of the members: renaming a member does not change them.
constexpr auto describe_record(std::type_identity<OrderItemInput>) {
  using R = OrderItemInput;
  return record<R>("OrderItemInput", field<&R::item_id>("item_id"),
                   field<&R::item_name>("item_name"), field<&R::service_id>("service_id"),
                   field<&R::service_name>("service_name"), field<&R::quantity>("quantity"),
                   field<&R::unit_price_cents>("unit_price_cents"));
}

struct PaymentInput {
  // The default of 0 lies outside what create_order accepts: with a grand total of 1500, amounts
  // from 1 to 1500 pass and 1501 is refused.
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
};
constexpr auto describe_record(std::type_identity<PaymentInput>) {
  using R = PaymentInput;
  return record<R>("PaymentInput", field<&R::amount_cents>("amount_cents"),
                   field<&R::payment_method>("payment_method"),
                   field<&R::reference_number>("reference_number"), field<&R::notes>("notes"));
}

// Carries the figures an order is priced from but no totals; the client's own preview reaches
// create_order as a separate argument.
struct CreateOrderInput {
  int64_t customer_id = 0;
  std::string order_date;
  // When absent, default_delivery_date gives order_date plus two days, so the 30th of a 31-day
  // month becomes the 1st of the next.
  std::optional<std::string> expected_delivery_date;
  std::string priority;  // "NORMAL", "EXPRESS" or "URGENT"
  bool pickup_required = false;
  bool delivery_required = false;
  std::optional<std::string> order_notes;
  std::optional<std::string> garment_instructions;
  std::optional<std::string> discount_type;  // "PERCENT" or "FIXED"
  // The same number reads differently by type: 1000 is 10% under "PERCENT" and 10.00 under
  // "FIXED". A negative value is refused before anything is written.
  int64_t discount_value = 0;                // basis points under "PERCENT", else cents
  int64_t delivery_charge_cents = 0;
  // Must hold at least one line, or create_order refuses the order.
  std::vector<OrderItemInput> items;
  std::optional<PaymentInput> payment;
  int64_t created_by = 0;
};
constexpr auto describe_record(std::type_identity<CreateOrderInput>) {
  using R = CreateOrderInput;
  return record<R>(
      "CreateOrderInput", field<&R::customer_id>("customer_id"),
      field<&R::order_date>("order_date"),
      field<&R::expected_delivery_date>("expected_delivery_date"), field<&R::priority>("priority"),
      field<&R::pickup_required>("pickup_required"),
      field<&R::delivery_required>("delivery_required"), field<&R::order_notes>("order_notes"),
      field<&R::garment_instructions>("garment_instructions"),
      field<&R::discount_type>("discount_type"), field<&R::discount_value>("discount_value"),
      field<&R::delivery_charge_cents>("delivery_charge_cents"), field<&R::items>("items"),
      field<&R::payment>("payment"), field<&R::created_by>("created_by"));
}

// A payment on an existing order. Unlike PaymentInput, which sits inside a CreateOrderInput, it
// has to name its order and the recording user itself.
struct RecordPaymentInput {
  int64_t order_id = 0;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  int64_t recorded_by = 0;
};
constexpr auto describe_record(std::type_identity<RecordPaymentInput>) {
  using R = RecordPaymentInput;
  return record<R>("RecordPaymentInput", field<&R::order_id>("order_id"),
                   field<&R::amount_cents>("amount_cents"),
                   field<&R::payment_method>("payment_method"),
                   field<&R::reference_number>("reference_number"), field<&R::notes>("notes"),
                   field<&R::recorded_by>("recorded_by"));
}

struct CreatePickupDeliveryInput {
  int64_t order_id = 0;
  int64_t customer_id = 0;
  std::string type;            // "PICKUP" or "DELIVERY"
  std::string scheduled_date;  // local date, "%Y-%m-%d"
  // Optional so that having no slot stays distinct from an id of 0.
  std::optional<int64_t> time_slot_id;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  std::optional<int64_t> assigned_to;
};
constexpr auto describe_record(std::type_identity<CreatePickupDeliveryInput>) {
  using R = CreatePickupDeliveryInput;
  return record<R>("CreatePickupDeliveryInput", field<&R::order_id>("order_id"),
                   field<&R::customer_id>("customer_id"), field<&R::type>("type"),
                   field<&R::scheduled_date>("scheduled_date"),
                   field<&R::time_slot_id>("time_slot_id"), field<&R::address>("address"),
                   field<&R::notes>("notes"), field<&R::assigned_to>("assigned_to"));
}

}  // namespace qs::orders
