// Calls through the two doors of the command table, as tests make them: the
// page door as the desktop window's command worker serves it, and the
// network door as the LAN server serves a client terminal's call.
//
// Every answer keeps its body exactly as the door sent it, so a test can
// check key order on the text, and its parsed form (OrderedJson) keeps that
// order too: a comparison of parsed objects is a comparison of key order as
// well. The page writes record keys in field order, the network in byte
// order.
//
// The names, the same in every fixture:
//   invoke / net           the answer, whatever it is
//   call / net_ok          the parsed result of a call that must succeed
//   refuse                 the text of a page call that must be refused
//   invoke_text / net_text the same with the arguments as raw JSON text
//                          (a key written twice, a broken message)
//
// Thread safety: a const Doors may be used from several threads at once;
// each call gets a fresh call context, as a new worker thread would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/door.h"
#include "commands/invoke.h"

namespace qs::testing {

using OrderedJson = nlohmann::ordered_json;

// One answer of a door.
struct DoorAnswer {
  commands::CallAnswer::Kind kind = commands::CallAnswer::Kind::kOk;
  int status = 200;  // the HTTP status the LAN server answers this kind with
  std::string body;  // as sent: the result's JSON text, or the error text
  commands::Door door = commands::Door::kPage;

  bool ok() const { return kind == commands::CallAnswer::Kind::kOk; }
  // The command, its arguments or its message were refused; an unknown name
  // is not a refusal.
  bool refused() const { return !ok() && kind != commands::CallAnswer::Kind::kNotFound; }
  // The body parsed with its keys in the order sent. Fails the test and
  // returns null when the body is not JSON (a refusal's text).
  OrderedJson json() const;
  // One line for comparing whole answers: "ok: <body>" or "rejected: <body>"
  // from the page (which resolves or rejects the page's promise), "<status>
  // <body>" from the network.
  std::string line() const;
};

// `value` with its object keys in byte order, as the network door writes
// them: what the network must answer where the page answers `value`.
OrderedJson in_network_order(const OrderedJson& value);

// Who a network call comes from. By default the door's session check is
// off, as in the door's own tests: a call runs whatever its arguments say.
struct NetworkCaller {
  bool sessions_checked = false;
  std::optional<commands::ActingUser> user;
};
// A client terminal that has not signed in: commands that need a session
// are refused.
NetworkCaller signed_out();
// A client terminal signed in as `id` with `role`: the call acts for that
// account whatever its arguments name, and is held to the role's rights.
NetworkCaller signed_in(int64_t id, std::string role);

class Doors {
 public:
  Doors() = default;  // no database: commands that need one refuse
  explicit Doors(std::string db_path) : db_path_(std::move(db_path)) {}

  void set_db_path(std::string path) { db_path_ = std::move(path); }
  // The window the page's window commands act on; none by default.
  void set_window(commands::WindowControl* window) { window_ = window; }
  // The LAN server the page's server commands control; none by default.
  void set_server(commands::ServerControl* server) { server_ = server; }

  // Page door. `args` is sent as the message's "args".
  DoorAnswer invoke(std::string_view cmd, const OrderedJson& args = OrderedJson::object()) const;
  // `args` is JSON text; empty sends no "args".
  DoorAnswer invoke_text(std::string_view cmd, std::string_view args) const;
  // The parsed result; fails the test (and returns null) unless it succeeds.
  OrderedJson call(std::string_view cmd, const OrderedJson& args = OrderedJson::object()) const;
  // The refusal's text; fails the test unless the call is refused.
  std::string refuse(std::string_view cmd, const OrderedJson& args) const;

  // Network door.
  DoorAnswer net(std::string_view cmd, const OrderedJson& args = OrderedJson::object(),
                 const NetworkCaller& caller = {}) const;
  DoorAnswer net_text(std::string_view cmd, std::string_view args,
                      const NetworkCaller& caller = {}) const;
  OrderedJson net_ok(std::string_view cmd, const OrderedJson& args = OrderedJson::object(),
                     const NetworkCaller& caller = {}) const;

  // A text literal would go out as a JSON string: raw text goes through the
  // _text forms, a JSON string through OrderedJson("...").
  template <std::size_t N>
  DoorAnswer invoke(std::string_view, const char (&)[N]) const = delete;
  template <std::size_t N>
  DoorAnswer net(std::string_view, const char (&)[N]) const = delete;
  template <std::size_t N>
  OrderedJson call(std::string_view, const char (&)[N]) const = delete;
  template <std::size_t N>
  std::string refuse(std::string_view, const char (&)[N]) const = delete;
  template <std::size_t N>
  OrderedJson net_ok(std::string_view, const char (&)[N]) const = delete;

 private:
  DoorAnswer serve(commands::Door door, std::string_view cmd, std::string_view args,
                   const NetworkCaller& caller) const;

  std::string db_path_;
  commands::WindowControl* window_ = nullptr;
  commands::ServerControl* server_ = nullptr;
};

}  // namespace qs::testing
