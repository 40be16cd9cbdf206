// The reading rules shared by both doors: value kinds, object and array
// forms, and the input records.
#include "core/record.h"

#include <gtest/gtest.h>

#include <map>

#include "catalogue/catalog_queries.h"
#include "customers/customer_changes.h"
#include "orders/financials.h"
#include "orders/order_inputs.h"

namespace qs::commands {

using catalogue::ServicePriceInfo;
using customers::SaveCustomerInput;
using orders::CreateOrderInput;
using orders::CreatePickupDeliveryInput;
using orders::OrderItemInput;
using orders::PaymentInput;
using orders::RecordPaymentInput;

// One field of every kind a command argument can have.
struct KindsArgs {
  std::string text;
  // An optional field takes a value, null or, in an object, no key at all. The plain fields are
  // required in spite of their initialisers: a missing one is an error.
  std::optional<std::string> note;
  int64_t order_id = 0;
  std::optional<int64_t> limit;
  int32_t display_order = 0;
  std::optional<uint16_t> port;
  bool is_active = false;
  std::optional<bool> active_only;
  std::map<std::string, std::string> settings;
  std::vector<catalogue::ServicePriceInfo> prices;
};

// Page keys follow the camelCase rule ("order_id" is sent as "orderId").
constexpr auto describe_record(std::type_identity<KindsArgs>) {
  using R = KindsArgs;
  // The order here fixes the array form: position 0 is text and position 9 is prices, which gives
  // the 10 elements named in the length errors. It is also the order in which page arguments are
  // read, so it decides which of several faults is reported. The alias lets the network form
  // accept isActive as well as is_active; no other field has a second name there.
  return record<R>(
      "Args", field<&R::text>("text"), field<&R::note>("note"), field<&R::order_id>("order_id"),
      field<&R::limit>("limit"), field<&R::display_order>("display_order"), field<&R::port>("port"),
      field<&R::is_active>("is_active").alias("isActive"), field<&R::active_only>("active_only"),
      field<&R::settings>("settings"), field<&R::prices>("prices"));
}

namespace {

JsonValue json(std::string_view text) {
  auto v = parse_json(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : JsonValue{};
}

// The error text of reading `text` as the input record R, or "" on success.
template <class R>
std::string record_error(std::string_view text) {
  // Each call starts from a fresh record, so no value carries over between cases. This short form
  // of read_record lets a repeated key take its later value.
  R out{};
  Status st = read_record(json(text), out);
  return st.ok() ? "" : st.error().text;
}

// The error text of reading `text` as a command's arguments on the network.
std::string args_error(std::string_view text) {
  KindsArgs out{};
  // In the network mode a field written twice, or once under each of its names, is an error; the
  // later value does not win.
  Status st =
      read_record(json(text), "Args", fields_of<KindsArgs>(), &out, ReadMode::kNetworkArguments);
  return st.ok() ? "" : st.error().text;
}

std::string page_error(std::string_view text) {
  KindsArgs out{};
  // The command name goes into the error text after the argument's page key.
  Status st = read_call_arguments(json(text), "kinds", fields_of<KindsArgs>(), &out);
  return st.ok() ? "" : st.error().text;
}

// A page payload with every required argument, plus `extra` members.
std::string page_payload(std::string_view extra) {
  // The optional arguments note, limit, port and activeOnly are left out, so a case can add one of
  // them alone.
  std::string s =
      R"({"text":"t","orderId":7,"displayOrder":1,"isActive":true,"settings":{},"prices":[])";
  // Extra members follow the required ones, so a repeated key among them is the later one and
  // wins. They are passed without a leading comma; an empty text must add none, or the payload
  // would not parse.
  if (!extra.empty()) s += "," + std::string(extra);
  return s + "}";
}

TEST(PageArguments, ReadEveryKindUnderItsPageKey) {
  KindsArgs a{};
  Status st = read_call_arguments(
      json(R"({"text":"hi","note":null,"orderId":-9223372036854775808,"limit":15,
               "displayOrder":-2147483648,"port":65535,"isActive":false,"activeOnly":true,
               "settings":{"b":"2","a":"1"},"prices":[[1,"Wash",500],{"service_id":2,
               "service_name":"Iron","price_cents":300,"priceCents":1}],"order_id":5,"extra":[{}]})"),
      "kinds", fields_of<KindsArgs>(), &a);
  ASSERT_TRUE(st.ok()) << st.error().text;
  EXPECT_EQ(a.text, "hi");
  EXPECT_FALSE(a.note.has_value());
  // The payload holds the smallest i64 under orderId and 5 under order_id; the snake_case key is
  // ignored here, as is the unknown key extra.
  EXPECT_EQ(a.order_id, INT64_MIN);
  EXPECT_EQ(a.limit, 15);
  EXPECT_EQ(a.display_order, INT32_MIN);
  EXPECT_EQ(a.port, 65535);
  EXPECT_FALSE(a.is_active);
  EXPECT_EQ(a.active_only, true);
  EXPECT_EQ(a.settings, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
  ASSERT_EQ(a.prices.size(), 2u);
  // This price came as an array and the next as an object, so both forms may mix in one list.
  // Inside the object the snake_case key counts: priceCents 1 is skipped and 300 is read.
  EXPECT_EQ(a.prices[0].service_name, "Wash");
  EXPECT_EQ(a.prices[1].price_cents, 300);
}

// Arguments are read in field order and the first fault ends the reading. So
// {"text":"t","orderId":"7"} can leave out displayOrder and still get the orderId fault, and a
// payload needs good values only up to the argument it tests. An integer out of range is an
// invalid value; a wrong kind, 7.0 for an i64 included, is an invalid type.
TEST(PageArguments, FaultTexts) {
  // A fault inside settings or prices is reported under the whole argument: {"tax_rate":500} names
  // settings, not tax_rate. A null payload counts as one without arguments.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "invalid args `text` for command `kinds`: command kinds missing required key text"},
      // Only the snake_case twin of a camelCase argument: still missing.
      {R"({"text":"t","order_id":7})",
       "invalid args `orderId` for command `kinds`: command kinds missing required key orderId"},
      {"null", "invalid args `text` for command `kinds`: command kinds missing required key text"},
      // A key written twice gives its later value.
      {page_payload(R"("text":null)"),
       "invalid args `text` for command `kinds`: invalid type: null, expected a string"},
      {R"({"text":null})",
       "invalid args `text` for command `kinds`: invalid type: null, expected a string"},
      {page_payload(R"("note":5)"),
       "invalid args `note` for command `kinds`: invalid type: integer `5`, expected a string"},
      {R"({"text":"t","orderId":"7"})",
       R"(invalid args `orderId` for command `kinds`: invalid type: string "7", expected i64)"},
      {R"({"text":"t","orderId":7.0})",
       "invalid args `orderId` for command `kinds`: invalid type: floating point `7.0`, expected "
       "i64"},
      {R"({"text":"t","orderId":9223372036854775808})",
       "invalid args `orderId` for command `kinds`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {R"({"text":"t","orderId":1,"displayOrder":2147483648})",
       "invalid args `displayOrder` for command `kinds`: invalid value: integer `2147483648`, "
       "expected i32"},
      {page_payload(R"("port":70000)"),
       "invalid args `port` for command `kinds`: invalid value: integer `70000`, expected u16"},
      {page_payload(R"("port":-1)"),
       "invalid args `port` for command `kinds`: invalid value: integer `-1`, expected u16"},
      {R"({"text":"t","orderId":1,"displayOrder":2,"isActive":1})",
       "invalid args `isActive` for command `kinds`: invalid type: integer `1`, expected a "
       "boolean"},
      {page_payload(R"("activeOnly":"true")"),
       R"(invalid args `activeOnly` for command `kinds`: invalid type: string "true", expected a boolean)"},
      {R"({"text":"t","orderId":1,"displayOrder":2,"isActive":true,"settings":{"tax_rate":500}})",
       "invalid args `settings` for command `kinds`: invalid type: integer `500`, expected a "
       "string"},
      {R"({"text":"t","orderId":1,"displayOrder":2,"isActive":true,"settings":[]})",
       "invalid args `settings` for command `kinds`: invalid type: sequence, expected a map"},
      {R"({"text":"t","orderId":1,"displayOrder":2,"isActive":true,"settings":{},"prices":{}})",
       "invalid args `prices` for command `kinds`: invalid type: map, expected a sequence"},
      {R"({"text":"t","orderId":1,"displayOrder":2,"isActive":true,"settings":{},"prices":[5]})",
       "invalid args `prices` for command `kinds`: invalid type: integer `5`, expected struct "
       "ServicePriceInfo"},
      {R"({"text":"t","orderId":1,"displayOrder":2,"isActive":true,"settings":{},"prices":[{}]})",
       "invalid args `prices` for command `kinds`: missing field `service_id`"},
  };
  for (const auto& [payload, want] : cases) EXPECT_EQ(page_error(payload), want) << payload;
  // The base payload alone must read cleanly, or the rows built on it could fail for a reason of
  // its own.
  EXPECT_EQ(page_error(page_payload("")), "");
}

TEST(PageArguments, AKeyWrittenTwiceGivesItsLaterValue) {
  KindsArgs out{};
  // The first note, 5, is of a kind that would be refused, but only the later "n" is judged, so
  // the call succeeds.
  ASSERT_TRUE(read_call_arguments(json(page_payload(R"("text":"u","note":5,"note":"n")")), "kinds",
                                  fields_of<KindsArgs>(), &out)
                  .ok());
  EXPECT_EQ(out.text, "u");
  EXPECT_EQ(out.note, "n");
}

// On the network, members are read in the byte order of their keys, not in field order: with
// order_id "x" and note 5, note comes first and gives the error. Missing fields are reported after
// that, so {} names text, the first field.
TEST(ArgsRecord, ObjectAndArrayForms) {
  // An array is read by position and needs all 10 elements, with null for an absent optional. A
  // bad value is found before a short length, so ["t",null,"1"] reports the string and not its 3
  // elements. With too many elements the wording changes and gives the full count, 11 or 12.
  const std::pair<std::string, std::string> cases[] = {
      {"null", "invalid type: null, expected struct Args"},
      {"5", "invalid type: integer `5`, expected struct Args"},
      {R"("x")", R"(invalid type: string "x", expected struct Args)"},
      {"{}", "missing field `text`"},
      // Other keys, camelCase twins included, are skipped whatever their value.
      {R"({"text":"t","orderId":"x","Order_Id":[],"order_id":1,"display_order":2,"isActive":true,
          "settings":{},"prices":[]})",
       ""},
      {R"({"text":"t","order_id":1,"display_order":2,"is_active":true,"isActive":true,
          "settings":{},"prices":[]})",
       "duplicate field `is_active`"},
      {R"({"text":"t","text":"u"})", "duplicate field `text`"},
      // A bad value is reported before a missing field, the first in byte order first.
      {R"({"order_id":"x","note":5})", "invalid type: integer `5`, expected a string"},
      {R"({"text":"t","order_id":1,"display_order":2,"settings":{},"prices":[]})",
       "missing field `is_active`"},
      {R"(["t",null,1,null,2,null,true,null,{},[]])", ""},
      {R"(["t",null,1,null,2,null,true,null,{}])",
       "invalid length 9, expected struct Args with 10 elements"},
      {"[]", "invalid length 0, expected struct Args with 10 elements"},
      {R"(["t",null,1,null,2,null,true,null,{},[],9])",
       "invalid length 11, expected fewer elements in array"},
      {R"(["t",null,1,null,2,null,true,null,{},[],9,10])",
       "invalid length 12, expected fewer elements in array"},
      {R"(["t",null,"1"])", R"(invalid type: string "1", expected i64)"},
  };
  for (const auto& [payload, want] : cases) EXPECT_EQ(args_error(payload), want) << payload;
}

using ErrorOf = std::string (*)(std::string_view);

// Each row carries record_error built for one record type, so a single table serves them all. The
// length in an error can be the position where a required element is missing and not the array's
// size: [1000] has one element, but the error says 4.
TEST(InputRecords, FaultTexts) {
  // A default covers an absent key but not a null one, so a null surcharge_type or surcharge_value
  // is refused. In the two rows with a bad amount_cents and an order_id, the amount is reported
  // whichever is written first, because members are sorted by key. An optional at the end of an
  // array must still be written: seven elements for CreatePickupDeliveryInput are one short,
  // though the eighth may be null.
  const std::tuple<ErrorOf, std::string, std::string> cases[] = {
      {record_error<CreateOrderInput>, "{}", "missing field `customer_id`"},
      {record_error<OrderItemInput>, "{}", "missing field `item_name`"},
      {record_error<PaymentInput>, "{}", "missing field `amount_cents`"},
      {record_error<RecordPaymentInput>, "{}", "missing field `order_id`"},
      {record_error<CreatePickupDeliveryInput>, "{}", "missing field `order_id`"},
      {record_error<SaveCustomerInput>, "{}", "missing field `name`"},
      {record_error<ServicePriceInfo>, "{}", "missing field `service_id`"},
      {record_error<orders::OrderCalculationInput>, "{}", "missing field `subtotal_cents`"},
      {record_error<CreateOrderInput>, "[]",
       "invalid length 0, expected struct CreateOrderInput with 14 elements"},
      {record_error<OrderItemInput>, "[]",
       "invalid length 0, expected struct OrderItemInput with 6 elements"},
      {record_error<RecordPaymentInput>, "[]",
       "invalid length 0, expected struct RecordPaymentInput with 6 elements"},
      {record_error<SaveCustomerInput>, "[]",
       "invalid length 0, expected struct SaveCustomerInput with 12 elements"},
      {record_error<ServicePriceInfo>, "[]",
       "invalid length 0, expected struct ServicePriceInfo with 3 elements"},
      {record_error<PaymentInput>, "true",
       "invalid type: boolean `true`, expected struct PaymentInput"},
      {record_error<orders::OrderCalculationInput>, R"({"subtotal_cents":1,"surcharge_type":null})",
       "invalid type: null, expected a string"},
      {record_error<orders::OrderCalculationInput>,
       R"({"subtotal_cents":1,"surcharge_value":null})", "invalid type: null, expected i64"},
      // Positions 1 to 3 default; position 4 is required.
      {record_error<orders::OrderCalculationInput>, "[1000]",
       "invalid length 4, expected struct OrderCalculationInput with 9 elements"},
      {record_error<CreateOrderInput>,
       R"({"customer_id":1,"order_date":"d","priority":"NORMAL","pickup_required":false,
           "delivery_required":false,"discount_value":0,"delivery_charge_cents":0,"items":[],
           "created_by":1,"payment":[]})",
       "invalid length 0, expected struct PaymentInput with 4 elements"},
      {record_error<CreateOrderInput>, R"({"customer_id":1,"items":{}})",
       "invalid type: map, expected a sequence"},
      {record_error<CreateOrderInput>, R"({"customer_id":1,"items":[5]})",
       "invalid type: integer `5`, expected struct OrderItemInput"},
      {record_error<CreateOrderInput>, R"({"customer_id":1,"pickup_required":0})",
       "invalid type: integer `0`, expected a boolean"},
      {record_error<OrderItemInput>, R"({"item_name":"S","quantity":"2"})",
       R"(invalid type: string "2", expected i64)"},
      {record_error<OrderItemInput>, R"({"item_name":"S","quantity":2.5})",
       "invalid type: floating point `2.5`, expected i64"},
      {record_error<PaymentInput>, R"({"amount_cents":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {record_error<SaveCustomerInput>,
       R"({"name":"n","mobile":"m","ignore_duplicate_mobile":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {record_error<RecordPaymentInput>, R"({"order_id":"y","amount_cents":"x"})",
       R"(invalid type: string "x", expected i64)"},
      {record_error<RecordPaymentInput>, R"({"amount_cents":"x","order_id":1})",
       R"(invalid type: string "x", expected i64)"},
      {record_error<CreatePickupDeliveryInput>, R"([1,2,"PICKUP","2026-01-01",null,null,null])",
       "invalid length 7, expected struct CreatePickupDeliveryInput with 8 elements"},
      {record_error<CreatePickupDeliveryInput>,
       R"([1,2,"PICKUP","2026-01-01",null,null,null,null,9])",
       "invalid length 9, expected fewer elements in array"},
  };
  for (const auto& [error_of, text, want] : cases) EXPECT_EQ(error_of(text), want) << text;
}

TEST(InputRecords, ValuesReadUnchanged) {
  orders::OrderCalculationInput calc{};
  ASSERT_TRUE(read_record(json(R"({"tax_enabled":true,"tax_rate_basis_points":500,
      "delivery_charge_cents":-1,"discount_value":-5,"discount_type":"x","subtotal_cents":7})"),
                          calc)
                  .ok());
  // The surcharge keys are absent from the text, so these three values are the record's own
  // defaults.
  EXPECT_EQ(calc.surcharge_type, "PERCENT");
  EXPECT_EQ(calc.surcharge_basis_points, 0);
  EXPECT_EQ(calc.surcharge_value, 0);
  // Reading checks the kind and range of a value, not its sense: a negative discount, a delivery
  // charge of -1 and the discount type "x" all pass. A limit on them has to come from the code
  // that uses the record.
  EXPECT_EQ(calc.discount_value, -5);
  EXPECT_TRUE(calc.tax_enabled);

  OrderItemInput item{};
  ASSERT_TRUE(read_record(json(R"({"item_id":null,"item_name":"Shirt","service_name":"Wash",
      "quantity":0,"unit_price_cents":500,"unitPriceCents":700,"foo":{"x":1}})"),
                          item)
                  .ok());
  // item_id was null and service_id was not written; both end up empty, so a caller cannot tell
  // the two apart.
  EXPECT_FALSE(item.item_id.has_value());
  EXPECT_FALSE(item.service_id.has_value());
  EXPECT_EQ(item.quantity, 0);
  // unitPriceCents is not another name for this field, so its 700 is skipped like foo and 500
  // stays.
  EXPECT_EQ(item.unit_price_cents, 500);

  // A key written twice reaches the record once, with its later value; an
  // optional one written null last is absent.
  RecordPaymentInput payment{};
  ASSERT_TRUE(read_record(json(R"({"order_id":1,"amount_cents":"x","amount_cents":5,
      "payment_method":"CASH","recorded_by":3,"order_id":2,"notes":"n","notes":null})"),
                          payment)
                  .ok());
  EXPECT_EQ(payment.order_id, 2);
  // The first amount, "x", would be refused as an i64 if it were read; only the last value counts,
  // so 5 passes.
  EXPECT_EQ(payment.amount_cents, 5);
  EXPECT_FALSE(payment.notes.has_value());

  CreatePickupDeliveryInput task{};
  // The array fills fields by position, so the fifth element, 3, lands in time_slot_id. Month 13
  // and the type FOO pass, because both texts are taken as given at this stage.
  ASSERT_TRUE(read_record(json(R"([1,2,"FOO","2026-13-40",3,"addr",null,null])"), task).ok());
  EXPECT_EQ(task.type, "FOO");
  EXPECT_EQ(task.time_slot_id, 3);
  EXPECT_FALSE(task.assigned_to.has_value());

  CreateOrderInput order{};
  ASSERT_TRUE(read_record(json(R"({"customer_id":1,"order_date":"d","priority":"NORMAL",
      "pickup_required":false,"delivery_required":true,"discount_value":0,
      "delivery_charge_cents":0,"items":[],"created_by":1,"payment":null})"),
                          order)
                  .ok());
  // An empty items list is accepted by the reading. A null payment means no payment, whereas an
  // empty array in its place is refused for its length.
  EXPECT_TRUE(order.items.empty());
  EXPECT_FALSE(order.payment.has_value());
  EXPECT_FALSE(order.discount_type.has_value());
}

}  // namespace
}  // namespace qs::commands
