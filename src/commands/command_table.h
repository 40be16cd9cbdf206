// The command table: one row per command name, shared by both doors.
//
// A row names the command, the state key under which it takes the database
// path ("dbPath", "dbState" or "db"; empty when it needs none), and two
// runners made from one argument record and one body:
//   - the page runner reads each argument under its page (camelCase) key and
//     frames a fault as "invalid args `{key}` for command `{command}`: ...";
//   - the network runner reads the same record as the command's "Args" from
//     the request's `args` (object or array form, snake_case keys, aliases).
// Both run the body and give its result as JSON with record keys in field
// order; the network door re-sorts keys before answering.
//
// Adding a command (see ARCHITECTURE.md):
//   struct FooArgs { int64_t order_id = 0; std::optional<std::string> notes; };
//   template <> struct RecordSpec<FooArgs> {
//     static constexpr std::string_view name = "Args";
//     static constexpr auto fields = fields_of<FooArgs>(
//         field<&FooArgs::order_id>("order_id").page_key("orderId"),
//         field<&FooArgs::notes>("notes"));
//   };
//   Result<Foo> run_foo(const InvokeContext& ctx, FooArgs args);   // or Status, CommandOutcome
//   served<FooArgs, run_foo>("foo", "dbPath")       // both doors
//   page_only<FooArgs, run_foo>("foo", "dbPath")    // the page only
// A command without arguments uses NoArgs; its network runner never looks
// at `args`.
//
// Thread safety: the table is built once and read-only afterwards; runners
// keep no state.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/invoke.h"
#include "commands/json_value.h"
#include "commands/record_reader.h"
#include "commands/result_json.h"
#include "core/result.h"

namespace qs::commands {

struct CommandOutcome {
  enum class Kind { kOk, kBadArguments, kFailed };

  Kind kind = Kind::kOk;
  nlohmann::ordered_json result;  // kOk: the command's value, records in field order
  std::string error;              // otherwise: the text the caller is shown

  static CommandOutcome ok(nlohmann::ordered_json value) {
    return {Kind::kOk, std::move(value), {}};
  }
  // The arguments could not be read; nothing ran.
  static CommandOutcome bad_arguments(std::string text) {
    return {Kind::kBadArguments, nullptr, std::move(text)};
  }
  // The body refused or failed.
  static CommandOutcome failed(std::string text) {
    return {Kind::kFailed, nullptr, std::move(text)};
  }
};

using PageRunner = CommandOutcome (*)(const InvokeContext& ctx, std::string_view command,
                                      const JsonValue& payload);
using NetworkRunner = CommandOutcome (*)(const InvokeContext& ctx, const JsonValue& args);

struct CommandRow {
  std::string_view name;
  std::string_view state_key;  // empty: the command needs no database path
  PageRunner page = nullptr;
  NetworkRunner network = nullptr;  // null: not served over the network
};

// The arguments of a command that takes none.
struct NoArgs {};

// What a body gives, as an outcome: its value written as JSON (none: null),
// or its error text as a failure. A body that must refuse its arguments
// after a good read returns CommandOutcome::bad_arguments itself.
template <class T>
CommandOutcome to_outcome(Result<T> result) {
  if (!result.ok()) return CommandOutcome::failed(std::move(result).error().text);
  return CommandOutcome::ok(nlohmann::ordered_json(std::move(result).value()));
}
inline CommandOutcome to_outcome(const Status& status) {
  if (!status.ok()) return CommandOutcome::failed(status.error().text);
  return CommandOutcome::ok(nullptr);
}
inline CommandOutcome to_outcome(CommandOutcome outcome) { return outcome; }

template <class Args, auto Body>
CommandOutcome run_from_page(const InvokeContext& ctx, std::string_view command,
                             const JsonValue& payload) {
  Args args{};
  if constexpr (!std::is_same_v<Args, NoArgs>) {
    Status read = read_call_arguments(payload, command, RecordSpec<Args>::fields, &args);
    if (!read.ok()) return CommandOutcome::bad_arguments(read.error().text);
  }
  return to_outcome(Body(ctx, std::move(args)));
}

template <class Args, auto Body>
CommandOutcome run_from_network(const InvokeContext& ctx, const JsonValue& value) {
  Args args{};
  if constexpr (!std::is_same_v<Args, NoArgs>) {
    Status read = read_record(value, args);
    if (!read.ok()) return CommandOutcome::bad_arguments(read.error().text);
  }
  return to_outcome(Body(ctx, std::move(args)));
}

template <class Args, auto Body>
constexpr CommandRow served(std::string_view name, std::string_view state_key = {}) {
  return {name, state_key, &run_from_page<Args, Body>, &run_from_network<Args, Body>};
}

template <class Args, auto Body>
constexpr CommandRow page_only(std::string_view name, std::string_view state_key = {}) {
  return {name, state_key, &run_from_page<Args, Body>, nullptr};
}

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);
// Every row, sorted by name.
std::span<const CommandRow> all_commands();

// Fails with the not-registered text when the row needs the database path
// and the context has none.
Status require_state(const CommandRow& row, const InvokeContext& ctx);

// Each area's rows (src/commands/rows_<area>.cpp).
std::span<const CommandRow> general_rows();
std::span<const CommandRow> account_rows();
std::span<const CommandRow> order_rows();
std::span<const CommandRow> shell_rows();
std::span<const CommandRow> schedule_rows();
std::span<const CommandRow> gdrive_rows();

}  // namespace qs::commands
