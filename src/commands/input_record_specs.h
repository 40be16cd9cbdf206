// How each input record is read from JSON: its name (used in "expected
// struct {Name}" texts) and its keys in declared order, which is also the
// element order of its array form.
#pragma once

#include "commands/input_records.h"
#include "commands/record_reader.h"
#include "orders/financials.h"

namespace qs::commands {

// The ids are std::optional, so an object may leave them out or send null, while the two names,
// the quantity and the price must be there. The array form takes exactly six elements, with null
// standing in for an absent id.
template <>
struct RecordSpec<OrderItemInput> {
  using R = OrderItemInput;
  static constexpr std::string_view name = "OrderItemInput";
  static constexpr auto fields = fields_of<R>(
      field<&R::item_id>("item_id"), field<&R::item_name>("item_name"),
      field<&R::service_id>("service_id"), field<&R::service_name>("service_name"),
      field<&R::quantity>("quantity"), field<&R::unit_price_cents>("unit_price_cents"));
};

// Optional fields still count in the array form: [500, "CASH"] is refused with a length of 2, and
// [500, "CASH", null, null] is read.
template <>
struct RecordSpec<PaymentInput> {
  using R = PaymentInput;
  static constexpr std::string_view name = "PaymentInput";
  static constexpr auto fields = fields_of<R>(
      field<&R::amount_cents>("amount_cents"), field<&R::payment_method>("payment_method"),
      field<&R::reference_number>("reference_number"), field<&R::notes>("notes"));
};

// items and payment are read through the two specs above, which have to stay declared before this
// one, because a specialization must come before the first use that would instantiate it. A fault
// inside a single item refuses the whole order; an empty items array is read without complaint.
template <>
struct RecordSpec<CreateOrderInput> {
  using R = CreateOrderInput;
  static constexpr std::string_view name = "CreateOrderInput";
  // discount_value is required even when discount_type is absent, so a caller without a discount
  // sends 0. In the array form items is element 11 and payment element 12, counted from 0, so a
  // field inserted before them shifts both.
  static constexpr auto fields = fields_of<R>(
      field<&R::customer_id>("customer_id"), field<&R::order_date>("order_date"),
      field<&R::expected_delivery_date>("expected_delivery_date"), field<&R::priority>("priority"),
      field<&R::pickup_required>("pickup_required"),
      field<&R::delivery_required>("delivery_required"), field<&R::order_notes>("order_notes"),
      field<&R::garment_instructions>("garment_instructions"),
      field<&R::discount_type>("discount_type"), field<&R::discount_value>("discount_value"),
      field<&R::delivery_charge_cents>("delivery_charge_cents"), field<&R::items>("items"),
      field<&R::payment>("payment"), field<&R::created_by>("created_by"));
};

// An object may omit the reference and the notes, but an array needs null in places 3 and 4 so
// that recorded_by lands in place 5.
template <>
struct RecordSpec<RecordPaymentInput> {
  using R = RecordPaymentInput;
  static constexpr std::string_view name = "RecordPaymentInput";
  static constexpr auto fields = fields_of<R>(
      field<&R::order_id>("order_id"), field<&R::amount_cents>("amount_cents"),
      field<&R::payment_method>("payment_method"), field<&R::reference_number>("reference_number"),
      field<&R::notes>("notes"), field<&R::recorded_by>("recorded_by"));
};

// The last four fields are optional, so an object with order_id, customer_id, type and
// scheduled_date is enough. An array still needs all eight elements.
template <>
struct RecordSpec<CreatePickupDeliveryInput> {
  using R = CreatePickupDeliveryInput;
  static constexpr std::string_view name = "CreatePickupDeliveryInput";
  static constexpr auto fields =
      fields_of<R>(field<&R::order_id>("order_id"), field<&R::customer_id>("customer_id"),
                   field<&R::type>("type"), field<&R::scheduled_date>("scheduled_date"),
                   field<&R::time_slot_id>("time_slot_id"), field<&R::address>("address"),
                   field<&R::notes>("notes"), field<&R::assigned_to>("assigned_to"));
};

// Only name and mobile are required, and an empty string satisfies both. For the others a missing
// key and a null give the same absent value, so code that receives the record cannot tell them
// apart.
template <>
struct RecordSpec<SaveCustomerInput> {
  using R = SaveCustomerInput;
  static constexpr std::string_view name = "SaveCustomerInput";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"), field<&R::name>("name"), field<&R::mobile>("mobile"),
                   field<&R::alternate_mobile>("alternate_mobile"), field<&R::email>("email"),
                   field<&R::address>("address"), field<&R::area>("area"),
                   field<&R::customer_type>("customer_type"), field<&R::notes>("notes"),
                   field<&R::opening_balance_cents>("opening_balance_cents"),
                   field<&R::ignore_duplicate_mobile>("ignore_duplicate_mobile"),
                   field<&R::created_by>("created_by"));
};

// No field is optional or defaulted, so an object lacking one of the three keys is refused, and so
// is an array of any length but three.
template <>
struct RecordSpec<ServicePriceInfo> {
  using R = ServicePriceInfo;
  static constexpr std::string_view name = "ServicePriceInfo";
  static constexpr auto fields =
      fields_of<R>(field<&R::service_id>("service_id"), field<&R::service_name>("service_name"),
                   field<&R::price_cents>("price_cents"));
};

// The three surcharge fields default to "PERCENT", 0 and 0 when missing.
template <>
struct RecordSpec<orders::OrderCalculationInput> {
  using R = orders::OrderCalculationInput;
  static constexpr std::string_view name = "OrderCalculationInput";
  // The defaults help only the object form. The surcharge fields sit at places 1 to 3 and
  // tax_enabled, which has no default, at place 8, so an array shorter than nine elements is
  // refused.
  static constexpr auto fields = fields_of<R>(
      field<&R::subtotal_cents>("subtotal_cents"),
      field<&R::surcharge_type>("surcharge_type").defaulted(),
      field<&R::surcharge_basis_points>("surcharge_basis_points").defaulted(),
      field<&R::surcharge_value>("surcharge_value").defaulted(),
      field<&R::discount_type>("discount_type"), field<&R::discount_value>("discount_value"),
      field<&R::delivery_charge_cents>("delivery_charge_cents"),
      field<&R::tax_rate_basis_points>("tax_rate_basis_points"),
      field<&R::tax_enabled>("tax_enabled"));
};

}  // namespace qs::commands
