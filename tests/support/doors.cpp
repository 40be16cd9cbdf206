/*
 * Turns a test's call into the JSON message a door takes, serves it in-process and hands back the
 * answer. Page and network calls both funnel into serve(), which builds a new context per call, so
 * calls share only the database path, window and server set beforehand. The checking forms build
 * on the plain ones and report through non-fatal gtest failures, so the test carries on after
 * them.
 */
#include "support/doors.h"

#include <gtest/gtest.h>

#include "core/json_writer.h"

namespace qs::testing {
namespace {

// `args` is spliced in unparsed, so malformed text or repeated keys reach the door as written: "x"
// with {} gives {"cmd":"x","args":{}}.
std::string call_message(std::string_view cmd, std::string_view args) {
  JsonWriter w;
  w.begin_object();
  w.key("cmd");
  w.string(cmd);
  if (!args.empty()) {
    w.key("args");
    w.raw(args);
  }
  w.end_object();
  return w.take();
}

}  // namespace

OrderedJson DoorAnswer::json() const {
  // With exceptions off, bad text comes back as a discarded value, which becomes a test failure
  // instead of a throw.
  OrderedJson parsed = OrderedJson::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    ADD_FAILURE() << "not JSON: " << body;
    return nullptr;
  }
  return parsed;
}

std::string DoorAnswer::line() const {
  if (door == commands::Door::kNetwork) return std::to_string(status) + " " + body;
  return (ok() ? "ok: " : "rejected: ") + body;
}

OrderedJson in_network_order(const OrderedJson& value) {
  // nlohmann::json keeps its keys in a std::map, in byte order.
  return OrderedJson(nlohmann::json(value));
}

NetworkCaller signed_out() { return {.sessions_checked = true, .user = std::nullopt}; }

NetworkCaller signed_in(int64_t id, std::string role) {
  return {.sessions_checked = true, .user = commands::ActingUser{id, std::move(role)}};
}

DoorAnswer Doors::serve(commands::Door door, std::string_view cmd, std::string_view args,
                        const NetworkCaller& caller) const {
  const bool page = door == commands::Door::kPage;
  // Each door's context gets only its own settings: window and server control for the page,
  // session rules and acting user for the network.
  commands::CallContext ctx(db_path_, page ? window_ : nullptr);
  if (page) {
    ctx.set_server_control(server_);
  } else {
    ctx.set_sessions_required(caller.sessions_checked);
    ctx.set_acting_user(caller.user);
  }
  commands::CallAnswer a = commands::serve_call(ctx, door, call_message(cmd, args));
  return {a.kind, commands::http_status(a.kind), std::move(a.body), door};
}

DoorAnswer Doors::invoke(std::string_view cmd, const OrderedJson& args) const {
  return invoke_text(cmd, args.dump());
}

DoorAnswer Doors::invoke_text(std::string_view cmd, std::string_view args) const {
  return serve(commands::Door::kPage, cmd, args, {});
}

OrderedJson Doors::call(std::string_view cmd, const OrderedJson& args) const {
  const DoorAnswer a = invoke(cmd, args);
  EXPECT_TRUE(a.ok()) << cmd << ": " << a.body;
  // EXPECT_TRUE does not stop the function, so a failed call still needs a value here: null,
  // without parsing the error text.
  return a.ok() ? a.json() : OrderedJson();
}

std::string Doors::refuse(std::string_view cmd, const OrderedJson& args) const {
  DoorAnswer a = invoke(cmd, args);
  EXPECT_TRUE(a.refused()) << cmd << ": " << a.body;
  return std::move(a.body);
}

DoorAnswer Doors::net(std::string_view cmd, const OrderedJson& args,
                      const NetworkCaller& caller) const {
  return net_text(cmd, args.dump(), caller);
}

DoorAnswer Doors::net_text(std::string_view cmd, std::string_view args,
                           const NetworkCaller& caller) const {
  return serve(commands::Door::kNetwork, cmd, args, caller);
}

OrderedJson Doors::net_ok(std::string_view cmd, const OrderedJson& args,
                          const NetworkCaller& caller) const {
  const DoorAnswer a = net(cmd, args, caller);
  EXPECT_EQ(a.status, 200) << cmd << ": " << a.body;
  return a.ok() ? a.json() : OrderedJson();
}

}  // namespace qs::testing
