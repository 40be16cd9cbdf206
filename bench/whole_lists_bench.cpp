// Every whole list and report of a seeded shop through both doors, once per
// filter (a quick call: the median of five): none, the shop's last day, its month, its year, and
// the list's own narrowing filter (a payment method no payment has, an expense category, a task
// type, an order status, a customer). One line per call:
//
//   <list> <TAB> <filter> <TAB> page|lan <TAB> <milliseconds> <TAB> <bytes>
//
// The page door is timed up to the reply text the window hands the page, as
// its command worker makes it (a build from before app/page_reply.h made it
// from serve_call's answer); the LAN door by a signed-in administrator over
// loopback, the whole answer read. bench/whole_lists_compare.sh runs this
// program of several builds side by side and sets their figures together.
//
// Usage: whole_lists_bench <a copy of a seeded shop's laundry.db> [--only TEXT] [--serve]
//   The copy is brought to this build's schema and its administrator's
//   password is set: never a shop in use. --only: the lists whose name
//   holds TEXT. --serve: prints the calls it can time, one
//   "<list> <TAB> <filter>" line each, then "ready", and then times one call
//   per line read ("<number of the call> page|lan"), answering
//   "<milliseconds> <TAB> <bytes>": a driver can then time the builds call
//   by call in turns, so a spell of load elsewhere on the machine falls on
//   every build's figure of that call alike.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "app/bridge.h"
#include "commands/door.h"
#include "core/json_value.h"
#include "db/database.h"
#include "db/init_database.h"
#include "network/lan_server.h"
#if __has_include("app/page_reply.h")
#include "app/page_reply.h"
#include "db/wal_checkpointer.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "whole_lists_bench: %s\n", what.c_str());
  std::exit(1);
}

// One filter of one list: its arguments as the network door names them;
// each key also goes in the page's form (camelCase), so both doors read it.
struct Asked {
  std::string list;
  std::string filter;
  Json args;
};

std::string camel(const std::string& key) {
  std::string out;
  bool upper = false;
  for (char c : key) {
    if (c == '_') {
      upper = true;
    } else {
      out += upper ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
  return out;
}

Json both_forms(const Json& args) {
  Json out = args;
  for (const auto& [key, value] : args.items()) out[camel(key)] = value;
  // The register's method has a page key of its own.
  if (args.contains("payment_method")) out["method"] = args["payment_method"];
  return out;
}

std::vector<Asked> every_list(const std::string& day) {
  const std::string month = day.substr(0, 7);
  const std::string year = day.substr(0, 4);
  const std::vector<std::pair<std::string, Json>> ranges = {
      {"none", Json::object()},
      {"day", {{"start_date", day}, {"end_date", day}}},
      {"month", {{"start_date", month + "-01"}, {"end_date", month + "-31"}}},
      {"year", {{"start_date", year + "-01-01"}, {"end_date", year + "-12-31"}}},
  };
  // Each ranged list and its own narrowing filter, if any.
  const std::vector<std::pair<std::string, Json>> ranged = {
      {"list_payments", {{"payment_method", "CARD"}}},
      {"list_expenses", {{"category_id", 1}}},
      {"list_all_pickup_delivery", {{"type_filter", "DELIVERY"}}},
      {"get_report_sales", nullptr},
      {"get_report_collections", nullptr},
      {"get_report_orders", {{"status", "READY"}}},
      {"get_report_logistics", nullptr},
      {"get_report_expense", nullptr},
  };
  std::vector<Asked> asked;
  for (const auto& [list, narrowing] : ranged) {
    for (const auto& [filter, args] : ranges) {
      Json all = args;
      if (list == "get_report_orders") all["status"] = "ALL";
      asked.push_back({list, filter, both_forms(all)});
    }
    if (!narrowing.is_null()) asked.push_back({list, "method", both_forms(narrowing)});
  }
  for (const char* list :
       {"get_outstanding", "get_report_outstanding", "get_report_customer_activity"}) {
    asked.push_back({list, "none", Json::object()});
  }
  asked.push_back({"get_report_customer_statement", "method", both_forms({{"customer_id", 2}})});
  return asked;
}

// Brings the copy to this build's schema with fresh statistics, as the
// program's start does, and sets the administrator's password.
void prepare_shop(const std::string& shop) {
  {
    auto conn = qs::db::Connection::open(shop);
    if (!conn.ok() || !qs::db::init_database(*conn).ok()) fail("cannot open the shop");
    if (!qs::db::refresh_statistics(*conn).ok()) fail("cannot refresh the statistics");
  }
  qs::commands::CallContext context(shop);
  const auto set = qs::commands::serve_call(
      context, qs::commands::Door::kPage,
      R"({"cmd":"change_user_password","args":{"id":1,"newPasswordCleartext":"bench-admin"}})");
  if (set.kind != qs::commands::CallAnswer::Kind::kOk) fail("cannot set the password: " + set.body);
}

// The page's reply to `message`, and whether the command answered.
std::pair<std::string, bool> page_reply(qs::commands::CallContext& context,
                                        const std::string& message) {
#if __has_include("app/page_reply.h")
  auto parsed = qs::parse_json(message);
  if (!parsed.ok()) fail("a call message the bench made is not JSON");
  std::string reply = qs::app::page_reply(context, parsed.value());
  const bool ok = reply.starts_with(R"({"ok":true)");
  return {std::move(reply), ok};
#else
  const auto answer = qs::commands::serve_call(context, qs::commands::Door::kPage, message);
  const bool ok = answer.kind == qs::commands::CallAnswer::Kind::kOk;
  return {ok ? qs::app::reply_ok(answer.body) : qs::app::reply_error(answer.body), ok};
#endif
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The milliseconds `call` takes: once for a call of kQuick or more, else
// the median of kQuickCalls, since a few milliseconds vary with whatever
// else the machine does in them more than between builds.
constexpr double kQuick = 100;
constexpr int kQuickCalls = 5;

template <typename Call>
double timed(const Call& call) {
  std::vector<double> ms;
  do {
    const auto start = Clock::now();
    call();
    ms.push_back(ms_since(start));
  } while (ms.front() < kQuick && ms.size() < kQuickCalls);
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string shop;
  std::string only;
  bool serve = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--serve") {
      serve = true;
    } else if (shop.empty() && !arg.starts_with("--")) {
      shop = arg;
    } else {
      fail(
          "usage: whole_lists_bench <a copy of a seeded shop's laundry.db> [--only TEXT] "
          "[--serve]");
    }
  }
  if (shop.empty()) fail("usage: whole_lists_bench <a copy of a seeded shop's laundry.db>");
  prepare_shop(shop);
  std::string day;
  {
    auto conn = qs::db::Connection::open(shop);
    if (!conn.ok()) fail("cannot open the shop");
    auto last = qs::db::Statement::prepare(*conn, "SELECT MAX(order_date) FROM orders");
    if (!last.ok() || !last->step_row().ok()) fail("the shop has no orders");
    auto text = last->get_text(0);
    if (!text.ok()) fail("the shop has no orders");
    day = *text;
  }

  qs::network::LanServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.api.db_path = shop;
  // As the program does: checkpoints off the writers' path.
  const qs::db::WalCheckpointer checkpoints(shop);
  auto server = qs::network::LanServer::start(options);
  if (!server.ok()) fail(server.error().text);
  httplib::Client client("127.0.0.1", (*server)->port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(std::chrono::minutes(10));
  const auto signed_in = client.Post(
      "/api/v1/invoke", R"({"cmd":"login","args":{"username":"admin","password":"bench-admin"}})",
      "application/json");
  if (!signed_in || signed_in->status != 200) fail("cannot sign in");
  const httplib::Headers auth = {
      {"Authorization",
       "Bearer " + Json::parse(signed_in->body)["session_token"].get<std::string>()}};

  std::vector<Asked> calls;
  for (Asked& a : every_list(day)) {
    if (only.empty() || a.list.find(only) != std::string::npos) calls.push_back(std::move(a));
  }
  qs::commands::CallContext context(shop);
  // Times one call through one door: its milliseconds and its answer's bytes.
  const auto time_call = [&](const Asked& a, bool lan) -> std::pair<double, std::size_t> {
    const std::string message = Json{{"cmd", a.list}, {"args", a.args}}.dump();
    std::size_t size = 0;
    // The page's reply is kept past the call, as the window hands it on.
    std::string page;
    const double ms = timed([&] {
      if (!lan) {
        bool page_ok = false;
        std::tie(page, page_ok) = page_reply(context, message);
        if (!page_ok) fail(a.list + ": " + page);
        size = page.size();
        return;
      }
      const auto answer = client.Post("/api/v1/invoke", auth, message, "application/json");
      if (!answer || answer->status != 200) {
        fail(a.list + " over the LAN: " +
             (answer ? std::to_string(answer->status) + " " + answer->body
                     : httplib::to_string(answer.error())));
      }
      size = answer->body.size();
    });
    return {ms, size};
  };

  if (!serve) {
    for (const Asked& a : calls) {
      for (const bool lan : {false, true}) {
        const auto [ms, size] = time_call(a, lan);
        std::printf("%s\t%s\t%s\t%.1f\t%zu\n", a.list.c_str(), a.filter.c_str(),
                    lan ? "lan" : "page", ms, size);
      }
    }
    return 0;
  }
  for (const Asked& a : calls) std::printf("%s\t%s\n", a.list.c_str(), a.filter.c_str());
  std::printf("ready\n");
  std::size_t number = 0;
  std::string door;
  while (std::cin >> number >> door) {
    if (number >= calls.size() || (door != "page" && door != "lan")) fail("no such call");
    const auto [ms, size] = time_call(calls[number], door == "lan");
    std::printf("%.1f\t%zu\n", ms, size);
  }
  return 0;
}
