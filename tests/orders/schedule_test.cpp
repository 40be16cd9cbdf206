/*
 * Drives the pickup and delivery commands, the time slots and the driver list through the command
 * layer, then checks both the replies and the stored rows. The fixture gives each test one
 * customer, one order and one driver, and the tests build their tasks on these. Commands go in by
 * two doors: call and refuse take camelCase argument names, while net and net_ok take snake_case
 * ones. Since creating a task returns null, tests read the new id from the database and compare
 * whole rows as joined text. Several tests also count audit rows, because a refused change must
 * leave neither a changed task nor an audit entry.
 */
#include <thread>

#include "orders_fixture.h"

namespace qs::testing {
namespace {

class ScheduleTest : public OrdersTest {
 protected:
  // The order of steps matters: the base set-up comes first, and the customer must exist before
  // the order that refers to it. The driver is added last and is the only user here with a driver
  // role.
  void SetUp() override {
    OrdersTest::SetUp();
    customer_ = add_customer("Amal", "0501234567");
    order_ = create(order_input(customer_, Json::array({line(1, 100)})))["order_id"];
    driver_ = add_user("Dina", "Driver");
  }
  // Holds just the four keys these tests need to create a task. Tests add optional keys such as
  // address, assigned_to or time_slot_id to the returned object.
  Json task(const std::string& type, const std::string& date) {
    return {
        {"order_id", order_}, {"customer_id", customer_}, {"type", type}, {"scheduled_date", date}};
  }
  // Finds the newest task by its highest id, so it must be called right after the create, before
  // another task is added.
  int64_t last_task() { return std::stoll(scalar("SELECT MAX(id) FROM pickup_delivery")); }
  // Joins the columns into one string so that a single comparison covers the whole row. In SQL,
  // joining with NULL yields NULL, so each nullable column is replaced by '-' first; an
  // unassigned, unfinished task without slot or address reads "SCHEDULED|-|-|2026-03-01|-|-".
  std::string task_row(int64_t id) {
    return scalar(
        "SELECT status || '|' || COALESCE(assigned_to, '-') || '|' || "
        "COALESCE(completed_at, '-') || '|' || scheduled_date || '|' || "
        "COALESCE(time_slot_id, '-') || '|' || COALESCE(address, '-') FROM "
        "pickup_delivery WHERE id = " +
        std::to_string(id));
  }
  // Takes the row with the highest id, so it describes the latest audited command only if nothing
  // else was logged in between.
  std::string last_audit() {
    return scalar(
        "SELECT action || ' ' || entity_type || ' ' || entity_id || ' ' || user_id || "
        "' ' || details FROM audit_logs ORDER BY id DESC LIMIT 1");
  }
  int64_t customer_ = 0;
  int64_t order_ = 0;
  int64_t driver_ = 0;
};

TEST_F(ScheduleTest, TaskLifecycleWithAuditRows) {
  Json input = task("DELIVERY", "2026-03-05");
  input["address"] = "Villa 9";
  input["assigned_to"] = driver_;
  EXPECT_TRUE(call("create_pickup_delivery", {{"input", input}}).is_null());
  const int64_t id = last_task();
  const std::string sid = std::to_string(id);
  // Naming a driver at creation makes the task start as ASSIGNED rather than SCHEDULED.
  EXPECT_EQ(task_row(id), "ASSIGNED|" + std::to_string(driver_) + "|-|2026-03-05|-|Villa 9");

  call("update_pickup_delivery_status", {{"id", id}, {"status", "COMPLETED"}, {"userId", 1}});
  // Kept in a variable because the later steps must find this very timestamp unchanged, not merely
  // some timestamp.
  const std::string completed =
      scalar("SELECT completed_at FROM pickup_delivery WHERE id = " + sid);
  EXPECT_NE(completed, "NULL");
  EXPECT_EQ(last_audit(), "SCHEDULE_UPDATED SCHEDULE " + sid + R"( 1 {"pickup_delivery_id":)" +
                              sid + R"(,"new_status":"COMPLETED"})");

  // Re-assigning a completed task keeps its completion time; unassigning schedules it.
  call("assign_pickup_delivery_driver", {{"id", id}, {"driverId", driver_}, {"userId", 1}});
  EXPECT_EQ(task_row(id),
            "ASSIGNED|" + std::to_string(driver_) + "|" + completed + "|2026-03-05|-|Villa 9");
  // Leaving out the driver id counts as null and unassigns the task. The user is left out as well,
  // and the audit row below still carries user 1.
  EXPECT_TRUE(net_ok("assign_pickup_delivery_driver", {{"id", id}}).is_null());
  EXPECT_EQ(task_row(id), "SCHEDULED|-|" + completed + "|2026-03-05|-|Villa 9");
  EXPECT_EQ(last_audit(), "DRIVER_ASSIGNED SCHEDULE " + sid + R"( 1 {"pickup_delivery_id":)" + sid +
                              R"(,"assigned_to":null})");

  // Moving to a status other than COMPLETED clears the completion time, unlike the two assignments
  // above. A null user_id is accepted.
  net_ok("update_pickup_delivery_status",
         {{"id", id}, {"status", "IN_TRANSIT"}, {"user_id", nullptr}});
  EXPECT_EQ(task_row(id), "IN_TRANSIT|-|-|2026-03-05|-|Villa 9");

  const int64_t slot = std::stoll(scalar("SELECT MIN(id) FROM time_slots"));
  // Rescheduling replaces date, slot and address together and leaves the status alone. No address
  // is sent here, so "Villa 9" is cleared and the row ends in '-'.
  call("reschedule_pickup_delivery",
       {{"id", id}, {"scheduledDate", "2026-03-07"}, {"timeSlotId", slot}, {"userId", 1}});
  EXPECT_EQ(task_row(id), "IN_TRANSIT|-|-|2026-03-07|" + std::to_string(slot) + "|-");
  EXPECT_EQ(last_audit(), "SCHEDULE_UPDATED SCHEDULE " + sid + R"( 1 {"pickup_delivery_id":)" +
                              sid + R"(,"rescheduled_to":"2026-03-07","time_slot_id":)" +
                              std::to_string(slot) + "}");
  // The same rule the other way round: the address is set again, and the slot, now left out, goes
  // back to NULL.
  net_ok("reschedule_pickup_delivery",
         {{"id", id}, {"new_date", "2026-03-08"}, {"address", "Shop"}});
  EXPECT_EQ(task_row(id), "IN_TRANSIT|-|-|2026-03-08|-|Shop");

  // Saving a signature also completes the task, which was IN_TRANSIT until now. The data URL is
  // stored as sent in signature_path.
  call("save_driver_signature",
       {{"id", id}, {"signatureBase64", "data:image/png;base64,AAAA"}, {"coordinates", "1,2"}});
  EXPECT_EQ(
      scalar("SELECT status || signature_path || coordinates FROM pickup_delivery WHERE id = " +
             sid),
      "COMPLETEDdata:image/png;base64,AAAA1,2");
  EXPECT_EQ(net("save_driver_signature", {{"id", id}}).status, 400);
}

// An id that names no task or slot changes nothing and leaves no audit row
// telling of a change.
TEST_F(ScheduleTest, UnknownIdsAreRefusedAndWriteNothing) {
  const int64_t audits = count("audit_logs");
  // Apart from the id, the arguments are well formed, so the refusal can only come from the id.
  // The driver is null in the assign call so that an unknown driver cannot be the cause instead.
  const std::pair<const char*, Json> calls[] = {
      {"update_pickup_delivery_status", {{"id", 999}, {"status", "COMPLETED"}, {"userId", 1}}},
      {"assign_pickup_delivery_driver", {{"id", 999}, {"driverId", nullptr}, {"userId", 1}}},
      {"reschedule_pickup_delivery", {{"id", 999}, {"scheduledDate", "2026-04-01"}, {"userId", 1}}},
      {"save_driver_signature", {{"id", 999}, {"signatureBase64", "x"}}},
      {"update_time_slot",
       {{"id", 999},
        {"slotName", "x"},
        {"startTime", "09:00"},
        {"endTime", "10:00"},
        {"displayOrder", 1},
        {"isActive", true}}},
      {"delete_time_slot", {{"id", 999}}},
  };
  // Streaming the name into the check shows which command failed, as the loop shares one line.
  for (const auto& [name, args] : calls)
    EXPECT_EQ(refuse(name, args), "Query returned no rows") << name;
  EXPECT_EQ(count("audit_logs"), audits);
}

TEST_F(ScheduleTest, ChangeAndAuditRowStandOrFallTogether) {
  call("create_pickup_delivery", {{"input", task("PICKUP", "2026-03-01")}});
  const int64_t id = last_task();
  const std::string before = task_row(id);
  const int64_t audits = count("audit_logs");
  // The status change is valid in itself; only user 999 does not exist. The row must still equal
  // its earlier state afterwards, which shows that the task update is undone when its audit entry
  // cannot be written.
  EXPECT_EQ(refuse("update_pickup_delivery_status",
                   {{"id", id}, {"status", "CANCELLED"}, {"userId", 999}}),
            "FOREIGN KEY constraint failed");
  // Here the user is valid and the driver is the unknown id, so it is the task update that fails
  // and no audit row may remain.
  EXPECT_EQ(refuse("assign_pickup_delivery_driver", {{"id", id}, {"driverId", 999}, {"userId", 1}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(refuse("reschedule_pickup_delivery",
                   {{"id", id}, {"scheduledDate", "2026-04-01"}, {"userId", 999}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(task_row(id), before);
  EXPECT_EQ(count("audit_logs"), audits);
  Json bad = task("PICKUP", "2026-03-01");
  bad["time_slot_id"] = 999;
  EXPECT_EQ(refuse("create_pickup_delivery", {{"input", bad}}), "FOREIGN KEY constraint failed");
}

TEST_F(ScheduleTest, Lists) {
  // Slot ids are looked up by name, so the test does not depend on the ids the defaults received.
  const int64_t evening =
      std::stoll(scalar("SELECT id FROM time_slots WHERE slot_name = 'Evening'"));
  const int64_t morning =
      std::stoll(scalar("SELECT id FROM time_slots WHERE slot_name = 'Morning'"));
  // The expected lists below rely on creation order: task 1 is the Evening one, 2 the Morning one,
  // 3 has no slot and 4 falls on another date.
  Json a = task("DELIVERY", today());
  a["time_slot_id"] = evening;
  call("create_pickup_delivery", {{"input", a}});
  Json b = task("PICKUP", today());
  b["time_slot_id"] = morning;
  call("create_pickup_delivery", {{"input", b}});
  call("create_pickup_delivery", {{"input", task("PICKUP", today())}});
  call("create_pickup_delivery", {{"input", task("DELIVERY", "2026-03-09")}});
  // Writes each id followed by a space, so order is compared along with content and an empty list
  // gives an empty string.
  auto ids = [](const Json& rows) {
    std::string out;
    for (const auto& r : rows) out += r["id"].dump() + " ";
    return out;
  };
  const Json today_rows = call("list_today_pickup_delivery");
  EXPECT_EQ(ids(today_rows), "3 2 1 ");
  EXPECT_TRUE(today_rows[0]["time_slot_name"].is_null());
  EXPECT_EQ(today_rows[1]["time_slot_name"], "Morning");
  EXPECT_EQ(today_rows[1]["customer_mobile"], "0501234567");
  EXPECT_EQ(today_rows[1]["order_number"], "ORD-000001");
  // Pins the number of fields in a row; adding or dropping a column in the list query fails here.
  EXPECT_EQ(today_rows[1].size(), 22u);

  EXPECT_EQ(ids(call("list_all_pickup_delivery")), "4 3 2 1 ");
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"typeFilter", "ALL"}, {"statusFilter", "ALL"}})),
            "4 3 2 1 ");
  // Only the exact text "ALL" switches a filter off. Lowercase "all" is treated as a task type,
  // and no task has it.
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"typeFilter", "all"}})), "");
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"typeFilter", "PICKUP"}})), "3 2 ");
  // Task 4 is the only match, so today() must give a date before 2026-03-02 for this to hold.
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"startDate", "2026-03-02"}})), "4 ");
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"endDate", ""}})), "");
  EXPECT_EQ(ids(net_ok("list_all_pickup_delivery", {{"status_filter", "SCHEDULED"}})), "4 3 2 1 ");
  EXPECT_EQ(ids(net_ok("list_today_pickup_delivery", nullptr)), "3 2 1 ");

  // One order's tasks, as the order's own screen asks for them.
  const int64_t other = create(order_input(customer_, Json::array({line(1, 100)})))["order_id"];
  Json c = task("PICKUP", "2026-03-10");
  c["order_id"] = other;
  call("create_pickup_delivery", {{"input", c}});
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"orderId", other}})), "5 ");
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"orderId", order_}, {"typeFilter", "ALL"}})),
            "4 3 2 1 ");
  EXPECT_EQ(ids(net_ok("list_all_pickup_delivery", {{"order_id", other}})), "5 ");
  EXPECT_EQ(ids(call("list_all_pickup_delivery", {{"orderId", 999}})), "");
}

// A page is the slice of the whole list at its window, on both doors, with
// the count of everything the filter finds.
TEST_F(ScheduleTest, TaskPages) {
  // Together with the delivery below, three tasks share 2026-03-02. Pages can only match slices of
  // the whole list if such ties come out in the same order on every call.
  for (const char* date : {"2026-03-01", "2026-03-02", "2026-03-02", "2026-03-05", "2026-03-09"}) {
    call("create_pickup_delivery", {{"input", task("PICKUP", date)}});
  }
  call("create_pickup_delivery", {{"input", task("DELIVERY", "2026-03-02")}});
  // Each pair holds the same filter twice, first with the names call expects, then with those
  // net_ok expects.
  const std::vector<std::pair<Json, Json>> filters = {
      {Json::object(), Json::object()},
      {{{"typeFilter", "ALL"}, {"statusFilter", "ALL"}},
       {{"type_filter", "ALL"}, {"status_filter", "ALL"}}},
      {{{"typeFilter", "DELIVERY"}}, {{"type_filter", "DELIVERY"}}},
      {{{"startDate", "2026-03-02"}, {"endDate", "2026-03-05"}},
       {{"start_date", "2026-03-02"}, {"end_date", "2026-03-05"}}},
      {{{"orderId", order_}}, {{"order_id", order_}}},
      {{{"orderId", 999}}, {{"order_id", 999}}},
  };
  for (const auto& [page_filter, net_filter] : filters) {
    const Json whole = call("list_all_pickup_delivery", page_filter);
    // With the six tasks unfiltered, these windows cover the first two, the next two, the last
    // three under a limit larger than what remains, and an offset past the end. The last gives no
    // rows but still a total of 6.
    for (const auto& [limit, offset] :
         {std::pair{2, 0}, std::pair{2, 2}, std::pair{10, 3}, std::pair{3, 50}}) {
      const Json expected = {{"rows", slice(whole, limit, offset)}, {"total", whole.size()}};
      EXPECT_EQ(call("list_all_pickup_delivery_page", windowed(page_filter, limit, offset)),
                expected);
      EXPECT_EQ(net_ok("list_all_pickup_delivery_page", windowed(net_filter, limit, offset)),
                in_network_order(expected));
    }
  }
  EXPECT_EQ(refuse("list_all_pickup_delivery_page", {{"limit", 0}, {"offset", 0}}),
            "Page limit must be from 1 to 1000");
  EXPECT_EQ(refuse("list_all_pickup_delivery_page", {{"limit", 5}, {"offset", -3}}),
            "Page offset must not be negative");
}

TEST_F(ScheduleTest, TimeSlots) {
  auto names = [](const Json& slots) {
    std::string out;
    for (const auto& s : slots) out += s["slot_name"].get<std::string>() + " ";
    return out;
  };
  const Json fresh = call("get_time_slots");
  EXPECT_EQ(names(fresh), "Morning Afternoon Evening Night ");
  // Comparing the dumped text also checks value types: is_active must be true, not 1. The id is
  // copied from the reply, so its value is not tested here.
  EXPECT_EQ(fresh[0].dump(),
            Json::parse(R"({"id":)" + fresh[0]["id"].dump() +
                        R"(,"slot_name":"Morning","start_time":"09:00",)"
                        R"("end_time":"12:00","display_order":1,"is_active":true})")
                .dump());
  const int64_t custom = call(
      "create_time_slot",
      {{"slotName", "10:30"}, {"startTime", "10:30"}, {"endTime", "10:30"}, {"displayOrder", 99}});
  EXPECT_EQ(names(net_ok("get_time_slots", nullptr)), "Morning Afternoon Evening Night 10:30 ");
  EXPECT_EQ(net("create_time_slot", Json::object()).status, 400);

  // While the custom slot is still active, deleting the four defaults does not bring them back.
  // Only once it is deleted too does the next get_time_slots find no active slot and add the
  // defaults anew.
  for (const auto& s : fresh) call("delete_time_slot", {{"id", s["id"]}});
  EXPECT_EQ(names(call("get_time_slots")), "10:30 ");
  call("delete_time_slot", {{"id", custom}});
  const Json again = call("get_time_slots");
  EXPECT_EQ(names(again), "Morning Afternoon Evening Night ");
  EXPECT_GT(again[0]["id"].get<int64_t>(), custom);
  // Deleted slots keep their rows: 4 first defaults, 1 custom and 4 restored ones make 9.
  EXPECT_EQ(count("time_slots"), 9);

  // A deleted slot can still be updated, and isActive true brings it back. Display order 5 places
  // it after the restored defaults.
  call("update_time_slot", {{"id", custom},
                            {"slotName", "Late"},
                            {"startTime", "23:00"},
                            {"endTime", "23:59"},
                            {"displayOrder", 5},
                            {"isActive", true}});
  EXPECT_EQ(names(call("get_time_slots")), "Morning Afternoon Evening Night Late ");
  EXPECT_EQ(refuse("update_time_slot", {{"id", custom},
                                        {"slotName", "Late"},
                                        {"startTime", "a"},
                                        {"endTime", "b"},
                                        {"displayOrder", 5},
                                        {"isActive", 1}}),
            "invalid args `isActive` for command `update_time_slot`: invalid type: integer `1`, "
            "expected a boolean");
}

// With every slot switched off, three threads ask for the list at once. Each must see four slots
// and four must be active in the end; if each call restored its own set there would be 12.
TEST_F(ScheduleTest, TwoTerminalsRestoreTheDefaultSlotsOnce) {
  for (int round = 0; round < 3; ++round) {
    sql("UPDATE time_slots SET is_active = 0");
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&] {
        auto reply = invoke_text("get_time_slots", "{}");
        EXPECT_EQ(Json::parse(reply.body).size(), 4u);
      });
    }
    // Joining comes before the count so that no call is still writing, and before the thread
    // vector is destroyed, since destroying a joinable thread ends the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM time_slots WHERE is_active = 1"), "4");
  }
}

TEST_F(ScheduleTest, Drivers) {
  // An inactive driver, who must not appear in the list although the role fits.
  add_user("Aziz", "DRIVER", /*active=*/false);
  Json drivers = call("get_drivers");
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_EQ(drivers[0].dump(),
            R"({"id":)" + std::to_string(driver_) + R"(,"name":"Dina","role":"Driver"})");
  // Takes away the last active driver. The command then falls back to listing the active users,
  // whatever their role, so the expected size is read from the table.
  sql("UPDATE users SET role = 'CASHIER' WHERE id = " + std::to_string(driver_));
  drivers = net_ok("get_drivers", nullptr);
  EXPECT_EQ(drivers.size(), std::stoull(scalar("SELECT COUNT(*) FROM users WHERE is_active = 1")));
}

}  // namespace
}  // namespace qs::testing
