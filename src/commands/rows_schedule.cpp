// Commands of pickup and delivery tasks, time slots and drivers.
#include "commands/acting_user.h"
#include "commands/command_table.h"
#include "commands/input_record_specs.h"
#include "orders/drivers.h"
#include "orders/pickup_delivery.h"
#include "orders/time_slots.h"

namespace qs::commands {
namespace {

struct CreatePickupDeliveryArgs {
  CreatePickupDeliveryInput input;
};

// The page always names the acting user; a client terminal may leave it out
// and then acts as user 1.
struct TaskStatusArgs {
  int64_t id = 0;
  std::string status;
  int64_t user_id = 0;
};
struct TaskStatusNetworkArgs {
  int64_t id = 0;
  std::string status;
  std::optional<int64_t> user_id;
};

struct AssignDriverArgs {
  int64_t id = 0;
  std::optional<int64_t> driver_id;
  int64_t user_id = 0;
};
struct AssignDriverNetworkArgs {
  int64_t id = 0;
  std::optional<int64_t> driver_id;
  std::optional<int64_t> user_id;
};

struct TaskListArgs {
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> type_filter;
  std::optional<std::string> status_filter;
};

struct RescheduleArgs {
  int64_t id = 0;
  std::string scheduled_date;
  std::optional<int64_t> time_slot_id;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  int64_t user_id = 0;
};
struct RescheduleNetworkArgs {
  int64_t id = 0;
  std::string new_date;
  std::optional<int64_t> new_slot_id;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  std::optional<int64_t> user_id;
};

struct SignatureArgs {
  int64_t id = 0;
  std::string signature_base64;
  std::optional<std::string> coordinates;
};

struct CreateTimeSlotArgs {
  std::string slot_name;
  std::string start_time;
  std::string end_time;
  int32_t display_order = 0;
};

struct UpdateTimeSlotArgs {
  int64_t id = 0;
  std::string slot_name;
  std::string start_time;
  std::string end_time;
  int32_t display_order = 0;
  bool is_active = false;
};

struct IdArgs {
  int64_t id = 0;
};

}  // namespace

template <>
struct RecordSpec<CreatePickupDeliveryArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<CreatePickupDeliveryArgs>(field<&CreatePickupDeliveryArgs::input>("input"));
};

template <>
struct RecordSpec<TaskStatusArgs> {
  using R = TaskStatusArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(field<&R::id>("id"), field<&R::status>("status"),
                                              field<&R::user_id>("user_id").page_key("userId"));
};

template <>
struct RecordSpec<TaskStatusNetworkArgs> {
  using R = TaskStatusNetworkArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"), field<&R::status>("status"), field<&R::user_id>("user_id"));
};

template <>
struct RecordSpec<AssignDriverArgs> {
  using R = AssignDriverArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"), field<&R::driver_id>("driver_id").page_key("driverId"),
                   field<&R::user_id>("user_id").page_key("userId"));
};

template <>
struct RecordSpec<AssignDriverNetworkArgs> {
  using R = AssignDriverNetworkArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::id>("id"), field<&R::driver_id>("driver_id"), field<&R::user_id>("user_id"));
};

template <>
struct RecordSpec<TaskListArgs> {
  using R = TaskListArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::start_date>("start_date").page_key("startDate"),
                   field<&R::end_date>("end_date").page_key("endDate"),
                   field<&R::type_filter>("type_filter").page_key("typeFilter"),
                   field<&R::status_filter>("status_filter").page_key("statusFilter"));
};

template <>
struct RecordSpec<RescheduleArgs> {
  using R = RescheduleArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::id>("id"), field<&R::scheduled_date>("scheduled_date").page_key("scheduledDate"),
      field<&R::time_slot_id>("time_slot_id").page_key("timeSlotId"), field<&R::address>("address"),
      field<&R::notes>("notes"), field<&R::user_id>("user_id").page_key("userId"));
};

template <>
struct RecordSpec<RescheduleNetworkArgs> {
  using R = RescheduleNetworkArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<R>(
      field<&R::id>("id"), field<&R::new_date>("new_date"), field<&R::new_slot_id>("new_slot_id"),
      field<&R::address>("address"), field<&R::notes>("notes"), field<&R::user_id>("user_id"));
};

template <>
struct RecordSpec<SignatureArgs> {
  using R = SignatureArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"),
                   field<&R::signature_base64>("signature_base64").page_key("signatureBase64"),
                   field<&R::coordinates>("coordinates"));
};

template <>
struct RecordSpec<CreateTimeSlotArgs> {
  using R = CreateTimeSlotArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::slot_name>("slot_name").page_key("slotName"),
                   field<&R::start_time>("start_time").page_key("startTime"),
                   field<&R::end_time>("end_time").page_key("endTime"),
                   field<&R::display_order>("display_order").page_key("displayOrder"));
};

template <>
struct RecordSpec<UpdateTimeSlotArgs> {
  using R = UpdateTimeSlotArgs;
  static constexpr std::string_view name = "Args";
  static constexpr auto fields =
      fields_of<R>(field<&R::id>("id"), field<&R::slot_name>("slot_name").page_key("slotName"),
                   field<&R::start_time>("start_time").page_key("startTime"),
                   field<&R::end_time>("end_time").page_key("endTime"),
                   field<&R::display_order>("display_order").page_key("displayOrder"),
                   field<&R::is_active>("is_active").page_key("isActive"));
};

template <>
struct RecordSpec<IdArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<IdArgs>(field<&IdArgs::id>("id"));
};

namespace {

Status create_task(const InvokeContext& ctx, CreatePickupDeliveryArgs args) {
  return orders::create_pickup_delivery(ctx.db_path, args.input);
}

Status task_status(const InvokeContext& ctx, TaskStatusArgs args) {
  return orders::update_pickup_delivery_status(ctx.db_path, args.id, args.status,
                                               acting_user(ctx, args.user_id));
}

Status task_status_network(const InvokeContext& ctx, TaskStatusNetworkArgs args) {
  return task_status(ctx, {args.id, std::move(args.status), args.user_id.value_or(1)});
}

Status assign_driver(const InvokeContext& ctx, AssignDriverArgs args) {
  return orders::assign_pickup_delivery_driver(ctx.db_path, args.id, args.driver_id,
                                               acting_user(ctx, args.user_id));
}

Status assign_driver_network(const InvokeContext& ctx, AssignDriverNetworkArgs args) {
  return assign_driver(ctx, {args.id, args.driver_id, args.user_id.value_or(1)});
}

Result<std::vector<orders::PickupDeliveryRow>> today_tasks(const InvokeContext& ctx, NoArgs) {
  return orders::list_today_pickup_delivery(ctx.db_path);
}

Result<std::vector<orders::PickupDeliveryRow>> all_tasks(const InvokeContext& ctx,
                                                         TaskListArgs args) {
  return orders::list_all_pickup_delivery(
      ctx.db_path, {std::move(args.start_date), std::move(args.end_date),
                    std::move(args.type_filter), std::move(args.status_filter)});
}

Status reschedule(const InvokeContext& ctx, RescheduleArgs args) {
  return orders::reschedule_pickup_delivery(ctx.db_path, args.id, args.scheduled_date,
                                            args.time_slot_id, args.address, args.notes,
                                            acting_user(ctx, args.user_id));
}

Status reschedule_network(const InvokeContext& ctx, RescheduleNetworkArgs args) {
  return reschedule(ctx,
                    {args.id, std::move(args.new_date), args.new_slot_id, std::move(args.address),
                     std::move(args.notes), args.user_id.value_or(1)});
}

Status signature(const InvokeContext& ctx, SignatureArgs args) {
  return orders::save_driver_signature(ctx.db_path, args.id, args.signature_base64,
                                       args.coordinates);
}

Result<std::vector<orders::Driver>> drivers(const InvokeContext& ctx, NoArgs) {
  return orders::get_drivers(ctx.db_path);
}

Result<std::vector<orders::TimeSlot>> time_slots(const InvokeContext& ctx, NoArgs) {
  return orders::get_time_slots(ctx.db_path);
}

Result<int64_t> create_slot(const InvokeContext& ctx, CreateTimeSlotArgs args) {
  return orders::create_time_slot(ctx.db_path, args.slot_name, args.start_time, args.end_time,
                                  args.display_order);
}

Status update_slot(const InvokeContext& ctx, UpdateTimeSlotArgs args) {
  return orders::update_time_slot(ctx.db_path, args.id, args.slot_name, args.start_time,
                                  args.end_time, args.display_order, args.is_active);
}

Status delete_slot(const InvokeContext& ctx, IdArgs args) {
  return orders::delete_time_slot(ctx.db_path, args.id);
}

constexpr CommandRow kRows[] = {
    served<CreatePickupDeliveryArgs, create_task>("create_pickup_delivery", "db"),
    {"update_pickup_delivery_status", "db", &run_from_page<TaskStatusArgs, task_status>,
     &run_from_network<TaskStatusNetworkArgs, task_status_network>},
    {"assign_pickup_delivery_driver", "db", &run_from_page<AssignDriverArgs, assign_driver>,
     &run_from_network<AssignDriverNetworkArgs, assign_driver_network>},
    served<NoArgs, today_tasks>("list_today_pickup_delivery", "db"),
    served<TaskListArgs, all_tasks>("list_all_pickup_delivery", "db"),
    {"reschedule_pickup_delivery", "db", &run_from_page<RescheduleArgs, reschedule>,
     &run_from_network<RescheduleNetworkArgs, reschedule_network>},
    page_only<SignatureArgs, signature>("save_driver_signature", "db"),
    served<NoArgs, drivers>("get_drivers", "db"),
    served<NoArgs, time_slots>("get_time_slots", "db"),
    page_only<CreateTimeSlotArgs, create_slot>("create_time_slot", "db"),
    page_only<UpdateTimeSlotArgs, update_slot>("update_time_slot", "db"),
    page_only<IdArgs, delete_slot>("delete_time_slot", "db"),
};

}  // namespace

std::span<const CommandRow> schedule_rows() { return kRows; }

}  // namespace qs::commands
