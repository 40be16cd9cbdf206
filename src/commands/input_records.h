// The input records that commands take as one argument (or a list of them),
// read by the command layer from either door and handed to the bodies fully
// read. Reading checks kind and presence only: negative amounts, zero
// quantities, unknown words and malformed dates arrive unchanged, and the
// bodies judge them. The money calculation's input, OrderCalculationInput,
// lives with the calculation in orders/financials.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::commands {

struct OrderItemInput {
  std::optional<int64_t> item_id;
  std::string item_name;
  std::optional<int64_t> service_id;
  std::string service_name;
  int64_t quantity = 0;
  int64_t unit_price_cents = 0;
};

struct PaymentInput {
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
};

struct CreateOrderInput {
  int64_t customer_id = 0;
  std::string order_date;
  std::optional<std::string> expected_delivery_date;
  std::string priority;  // "NORMAL", "EXPRESS" or "URGENT"
  bool pickup_required = false;
  bool delivery_required = false;
  std::optional<std::string> order_notes;
  std::optional<std::string> garment_instructions;
  std::optional<std::string> discount_type;  // "PERCENT" or "FIXED"
  int64_t discount_value = 0;                // basis points under "PERCENT", else cents
  int64_t delivery_charge_cents = 0;
  std::vector<OrderItemInput> items;
  std::optional<PaymentInput> payment;
  int64_t created_by = 0;
};

struct RecordPaymentInput {
  int64_t order_id = 0;
  int64_t amount_cents = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> notes;
  int64_t recorded_by = 0;
};

struct CreatePickupDeliveryInput {
  int64_t order_id = 0;
  int64_t customer_id = 0;
  std::string type;            // "PICKUP" or "DELIVERY"
  std::string scheduled_date;  // local date, "%Y-%m-%d"
  std::optional<int64_t> time_slot_id;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  std::optional<int64_t> assigned_to;
};

struct SaveCustomerInput {
  std::optional<int64_t> id;  // absent: a new customer
  std::string name;
  std::string mobile;
  std::optional<std::string> alternate_mobile;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> area;
  std::optional<std::string> customer_type;
  std::optional<std::string> notes;
  std::optional<int64_t> opening_balance_cents;
  std::optional<bool> ignore_duplicate_mobile;
  std::optional<int64_t> created_by;
};

struct ServicePriceInfo {
  int64_t service_id = 0;
  std::string service_name;
  int64_t price_cents = 0;
};

}  // namespace qs::commands
