// Commands of pickup and delivery tasks, time slots and drivers.
#include "commands/command_table.h"
#include "commands/id_args.h"
#include "commands/page_window.h"
#include "orders/drivers.h"
#include "orders/order_inputs.h"
#include "orders/pickup_delivery.h"
#include "orders/time_slots.h"

namespace qs::commands {
namespace {

// The whole task sits one level down, under the single key "input", unlike the other records here,
// whose fields are top-level keys.
struct CreatePickupDeliveryArgs {
  orders::CreatePickupDeliveryInput input;
};
// The empty type_identity tag picks this overload by type alone, so no arguments object is needed
// to describe one. The strings are the keys callers send: a member can be renamed freely, but a
// changed string breaks callers.
constexpr auto describe_record(std::type_identity<CreatePickupDeliveryArgs>) {
  using R = CreatePickupDeliveryArgs;
  return record<R>("Args", field<&R::input>("input"));
}

// The page always names the acting user; a client terminal may leave it out
// and then acts as user 1.
struct TaskStatusArgs {
  int64_t id = 0;
  std::string status;
  int64_t user_id = 1;
};
constexpr auto describe_record(std::type_identity<TaskStatusArgs>) {
  using R = TaskStatusArgs;
  return record<R>("Args", field<&R::id>("id"), field<&R::status>("status"),
                   field<&R::user_id>("user_id").network_optional());
}

struct AssignDriverArgs {
  int64_t id = 0;
  // Stays empty when no driver is given and is handed on that way, so "no driver" is never
  // confused with an id of 0.
  std::optional<int64_t> driver_id;
  int64_t user_id = 1;
};
constexpr auto describe_record(std::type_identity<AssignDriverArgs>) {
  using R = AssignDriverArgs;
  return record<R>("Args", field<&R::id>("id"), field<&R::driver_id>("driver_id"),
                   field<&R::user_id>("user_id").network_optional());
}

// Each filter is optional, and one left out travels on as nullopt rather than as an empty string
// or 0.
struct TaskListArgs {
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> type_filter;
  std::optional<std::string> status_filter;
  std::optional<int64_t> order_id;
};

// The task list's filter keys, written once for the whole list and its pages.
template <class R>
constexpr auto task_filter_record() {
  // R is a parameter because the record must describe the exact struct being filled, and
  // TaskPageArgs inherits these members. A key added here reaches both the list and its pages, but
  // all_tasks and task_page must still pass the new member on by hand.
  return args_record<R>(field<&R::start_date>("start_date"), field<&R::end_date>("end_date"),
                        field<&R::type_filter>("type_filter"),
                        field<&R::status_filter>("status_filter"), field<&R::order_id>("order_id"));
}

constexpr auto describe_record(std::type_identity<TaskListArgs>) {
  return task_filter_record<TaskListArgs>();
}

// The task list's filters and the window of one page.
struct TaskPageArgs : TaskListArgs, PageWindow {};
// Needed although TaskPageArgs derives from TaskListArgs: type_identity of the derived struct does
// not convert to type_identity of the base, so the overload above would not be found for it.
constexpr auto describe_record(std::type_identity<TaskPageArgs>) {
  return task_filter_record<TaskPageArgs>();
}

// The page names the new date and slot "scheduledDate" and "timeSlotId".
struct RescheduleArgs {
  int64_t id = 0;
  std::string new_date;
  std::optional<int64_t> new_slot_id;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  int64_t user_id = 1;
};
// Only new_date and new_slot_id have a separate page key; the other fields go by one name for
// every caller.
constexpr auto describe_record(std::type_identity<RescheduleArgs>) {
  using R = RescheduleArgs;
  return record<R>(
      "Args", field<&R::id>("id"), field<&R::new_date>("new_date").page_key("scheduledDate"),
      field<&R::new_slot_id>("new_slot_id").page_key("timeSlotId"), field<&R::address>("address"),
      field<&R::notes>("notes"), field<&R::user_id>("user_id").network_optional());
}

struct SignatureArgs {
  int64_t id = 0;
  std::string signature_base64;
  std::optional<std::string> coordinates;
};
constexpr auto describe_record(std::type_identity<SignatureArgs>) {
  using R = SignatureArgs;
  return record<R>("Args", field<&R::id>("id"), field<&R::signature_base64>("signature_base64"),
                   field<&R::coordinates>("coordinates"));
}

struct CreateTimeSlotArgs {
  std::string slot_name;
  std::string start_time;
  std::string end_time;
  int32_t display_order = 0;
};
constexpr auto describe_record(std::type_identity<CreateTimeSlotArgs>) {
  using R = CreateTimeSlotArgs;
  return record<R>("Args", field<&R::slot_name>("slot_name"), field<&R::start_time>("start_time"),
                   field<&R::end_time>("end_time"), field<&R::display_order>("display_order"));
}

// No field is optional, so an update carries the whole slot and not just what changed: switching
// is_active alone still means sending the name, both times and the display order. Creating a slot
// takes no is_active at all.
struct UpdateTimeSlotArgs {
  int64_t id = 0;
  std::string slot_name;
  std::string start_time;
  std::string end_time;
  int32_t display_order = 0;
  bool is_active = false;
};
constexpr auto describe_record(std::type_identity<UpdateTimeSlotArgs>) {
  using R = UpdateTimeSlotArgs;
  return record<R>("Args", field<&R::id>("id"), field<&R::slot_name>("slot_name"),
                   field<&R::start_time>("start_time"), field<&R::end_time>("end_time"),
                   field<&R::display_order>("display_order"), field<&R::is_active>("is_active"));
}

// Opens no transaction itself, like the other handlers here: it works on call.conn(), and its row
// in kRows names the transaction it needs. A handler that starts to write must have its row
// changed to Tx::kWrite as well.
Status create_task(Call& call, CreatePickupDeliveryArgs a) {
  return orders::create_pickup_delivery(call.conn(), a.input);
}

Status task_status(Call& call, TaskStatusArgs a) {
  return orders::update_pickup_delivery_status(call.conn(), a.id, a.status, a.user_id);
}

Status assign_driver(Call& call, AssignDriverArgs a) {
  return orders::assign_pickup_delivery_driver(call.conn(), a.id, a.driver_id, a.user_id);
}

Result<std::vector<orders::PickupDeliveryRow>> today_tasks(Call& call, NoArgs) {
  return orders::list_today_pickup_delivery(call.conn());
}

// Hands its rows to take instead of returning them in a vector as today_tasks does, which is why
// it is registered with row_register and not command.
Status all_tasks(Call& call, TaskListArgs a, const db::RowTake<orders::PickupDeliveryRow>& take) {
  // The filter is filled by position, and its first four values share one type, so swapping two of
  // them would still compile and filter by the wrong thing. The strings are moved because this
  // call owns its arguments and does not use them again.
  return orders::for_each_pickup_delivery(
      call.conn(),
      {std::move(a.start_date), std::move(a.end_date), std::move(a.type_filter),
       std::move(a.status_filter), a.order_id},
      take);
}

// Builds the same filter in the same order as all_tasks, so a page and the whole list select
// alike; change both together. With limit 50 and offset 100, the window asked for is rows 101 to
// 150.
Result<orders::PickupDeliveryPage> task_page(Call& call, TaskPageArgs a) {
  return orders::list_all_pickup_delivery_page(
      call.conn(),
      {std::move(a.start_date), std::move(a.end_date), std::move(a.type_filter),
       std::move(a.status_filter), a.order_id},
      a.limit, a.offset);
}

// Address and notes are both optional text and stand side by side in the call, so the compiler
// would not notice them exchanged.
Status reschedule(Call& call, RescheduleArgs a) {
  return orders::reschedule_pickup_delivery(call.conn(), a.id, a.new_date, a.new_slot_id, a.address,
                                            a.notes, a.user_id);
}

// The signature is passed on as the base64 text received, and no acting user goes with it, unlike
// the status, driver and reschedule commands.
Status signature(Call& call, SignatureArgs a) {
  return orders::save_driver_signature(call.conn(), a.id, a.signature_base64, a.coordinates);
}

Result<std::vector<orders::Driver>> drivers(Call& call, NoArgs) {
  return orders::get_drivers(call.conn());
}

Result<std::vector<orders::TimeSlot>> time_slots(Call& call, NoArgs) {
  return orders::get_time_slots(call.conn());
}

Result<int64_t> create_slot(Call& call, CreateTimeSlotArgs a) {
  return orders::create_time_slot(call.conn(), a.slot_name, a.start_time, a.end_time,
                                  a.display_order);
}

Status update_slot(Call& call, UpdateTimeSlotArgs a) {
  return orders::update_time_slot(call.conn(), a.id, a.slot_name, a.start_time, a.end_time,
                                  a.display_order, a.is_active);
}

Status delete_slot(Call& call, IdArgs a) { return orders::delete_time_slot(call.conn(), a.id); }

// Ties each command name to its arguments, handler, transaction and access. The name in
// acting("user_id") has to match the key in the record of the same command, here the status,
// driver and reschedule ones. Any staff member may read the time slots, but creating, changing or
// deleting one is the administrator's and is served to the page only.
constexpr CommandRow kRows[] = {
    command<CreatePickupDeliveryArgs, create_task>("create_pickup_delivery", "db", Tx::kWrite,
                                                   staff()),
    command<TaskStatusArgs, task_status>("update_pickup_delivery_status", "db", Tx::kWrite,
                                         staff().acting("user_id")),
    command<AssignDriverArgs, assign_driver>("assign_pickup_delivery_driver", "db", Tx::kWrite,
                                             staff().acting("user_id")),
    command<NoArgs, today_tasks>("list_today_pickup_delivery", "db", Tx::kRead, staff()),
    row_register<TaskListArgs, orders::PickupDeliveryRow, all_tasks>("list_all_pickup_delivery",
                                                                     "db", Tx::kRead, staff()),
    command<TaskPageArgs, task_page>("list_all_pickup_delivery_page", "db", Tx::kRead, staff()),
    command<RescheduleArgs, reschedule>("reschedule_pickup_delivery", "db", Tx::kWrite,
                                        staff().acting("user_id")),
    page_command<SignatureArgs, signature>("save_driver_signature", "db", Tx::kWrite, staff()),
    command<NoArgs, drivers>("get_drivers", "db", Tx::kRead, staff()),
    // Writes: an empty list is filled with the default slots under the write lock.
    command<NoArgs, time_slots>("get_time_slots", "db", Tx::kWrite, staff()),
    page_command<CreateTimeSlotArgs, create_slot>("create_time_slot", "db", Tx::kWrite, admin()),
    page_command<UpdateTimeSlotArgs, update_slot>("update_time_slot", "db", Tx::kWrite, admin()),
    page_command<IdArgs, delete_slot>("delete_time_slot", "db", Tx::kWrite, admin()),
};

}  // namespace

// The span stays valid for the whole run, since kRows has static storage.
std::span<const CommandRow> schedule_rows() { return kRows; }

}  // namespace qs::commands
