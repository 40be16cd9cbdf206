// The command table: one row per command name, shared by every door.
//
// A row declares
//   - its name and arguments record (core/record.h) and its body;
//   - the state key under which it takes the database ("dbPath", "dbState"
//     or "db"; empty when it needs none), only used to name the state in the
//     error when the database is not registered;
//   - its unit of work: kRead runs the body in one read transaction (several
//     reads see one state), kWrite in one BEGIN IMMEDIATE transaction
//     committed when the body succeeds, kNone leaves the connection alone
//     (the body manages files or transactions itself);
//   - its access: whether a network call needs a signed-in session, the
//     lowest role, and which argument names the acting user (replaced by the
//     session's user on the network);
//   - whether it is served over the network, and whether its answer lists a
//     whole register, written as its rows are read (row_register()).
//
//   struct FooArgs { int64_t order_id = 0; int64_t user_id = 0; };
//   constexpr auto describe_record(std::type_identity<FooArgs>) {
//     using R = FooArgs;
//     return record<R>("Args", field<&R::order_id>("order_id"), field<&R::user_id>("user_id"));
//   }
//   Result<orders::Foo> foo(Call& call, FooArgs a) { return orders::foo(call.conn(), a.order_id); }
//   command<FooArgs, foo>("foo", "dbPath", Tx::kWrite, staff().acting("user_id"))
//
// Thread safety: the table is built once and read-only afterwards; bodies
// keep no state.
#pragma once

#include <cassert>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/invoke.h"
#include "core/csv_text.h"
#include "core/json_value.h"
#include "core/record.h"
#include "core/result.h"
#include "db/database.h"
#include "db/rows.h"

namespace qs::commands {

enum class Tx : uint8_t { kNone, kRead, kWrite };

// The most rows a client terminal may ask of a list in one call
// (`network_limit`, core/record.h): as many as the paged lists' windows
// take, many times what any screen asks (15 orders, 100 audit rows, 200
// customers), and small enough that an answer stays under a megabyte.
inline constexpr int64_t kMaxNetworkListRows = 1000;

enum class Role : uint8_t { kStaff, kAdmin };

// Who may call a command over the network.
struct Access {
  bool declared = false;         // made by one of the functions below
  bool session = true;           // false: served before signing in
  Role min_role = Role::kStaff;  // the lowest role of the session
  std::string_view acting_user;  // argument path set from the session ("input.created_by")

  constexpr Access acting(std::string_view path) const {
    Access a = *this;
    a.acting_user = path;
    return a;
  }
};
// No session needed: the calls a terminal makes before anyone signs in.
constexpr Access open_access() { return {true, false, Role::kStaff, {}}; }
// Any signed-in user.
constexpr Access staff() { return {true, true, Role::kStaff, {}}; }
// Administrators only.
constexpr Access admin() { return {true, true, Role::kAdmin, {}}; }

// The refusal of a network call whose session's role is below what it asks.
inline constexpr const char* kAdminOnlyText =
    "Access Denied: Only Administrators are allowed to do this";

// What a body works with: the thread's connection (inside the row's
// transaction), the calling window, this terminal's LAN server and the
// acting user of a network call.
class Call {
 public:
  Call(db::Connection* conn, const InvokeContext& ctx) : conn_(conn), ctx_(ctx) {}

  // Requires a row with a state key (the runner opened the connection);
  // asserted in debug builds.
  db::Connection& conn() const {
    assert(conn_ != nullptr);
    return *conn_;
  }
  WindowControl* window() const { return ctx_.window; }
  ServerControl* server() const { return ctx_.server; }
  const std::optional<ActingUser>& acting_user() const { return ctx_.acting_user; }
  const std::string& db_path() const { return ctx_.db_path; }
  JsonSink* answer_sink() const { return ctx_.answer_sink; }

 private:
  db::Connection* conn_;
  const InvokeContext& ctx_;
};

struct CommandOutcome {
  // kForbidden: the body refused the session's role (kAdminOnlyText), as
  // the door refuses a row's lowest role.
  enum class Kind : uint8_t { kOk, kBadArguments, kFailed, kForbidden };
  Kind kind = Kind::kOk;
  // kOk: the result as JSON text (empty when it went to the call's answer
  // sink); otherwise the error text
  std::string text;
};

struct CommandRow;
using Runner = CommandOutcome (*)(Call& call, const CommandRow& row, bool network,
                                  const JsonValue& args, JsonWriter::KeyOrder order);

struct CommandRow {
  std::string_view name;
  std::string_view state_key;  // empty: the command needs no database
  Tx tx = Tx::kNone;
  Access access;
  bool served = true;  // false: the page only
  Runner run = nullptr;
  std::span<const FieldSpec> (*args)() = nullptr;    // the arguments' fields
  void (*result_shape)(std::string& out) = nullptr;  // the answer's, as written (write_shape)
  // The answer lists a whole register (every order, payment, task or
  // customer in a range): it grows with the shop, to hundreds of MB, so the
  // body writes it as its statement steps (row_register), holding no row
  // beyond the one it writes. Both doors give such a call a file as its
  // answer sink (answer_spool.h), so its read snapshot ends once its rows
  // are read, and answer from the file; the LAN server runs such calls on
  // threads of their own, side by side.
  bool whole_register = false;
  // The page's message carries a whole file to write (page_file_write()):
  // the page door takes it up to kMaxPageFileMessageBytes.
  bool carries_file = false;
  // The body reads or writes whole files (a backup, a restore, an export, an
  // upload) and may take minutes: the page's command worker runs it on a
  // thread of its own, and the calls made after it are answered meanwhile
  // (app/command_worker.h).
  bool long_file_work = false;
  // The answer is a list's CSV export as text, not JSON (csv_answer()):
  // served to client terminals alone and refused to the page, whose
  // replies are JSON.
  bool csv_answer = false;
};

// `row` marked as long file work (CommandRow::long_file_work).
constexpr CommandRow long_file_work(CommandRow row) {
  row.long_file_work = true;
  return row;
}

// The arguments of a command that takes none.
struct NoArgs {};

// Opens the row's unit of work on `call`'s connection: nothing, a read
// transaction or an immediate one. Returns SQLite's text on failure.
Result<std::optional<db::Transaction>> begin_unit_of_work(Call& call, Tx tx);

namespace detail {

template <class T>
struct BodyResult;
template <class T>
struct BodyResult<Result<T>> {
  static bool ok(const Result<T>& r) { return r.ok(); }
  static std::string error(Result<T>& r) { return std::move(r).error().text; }
  static void write(JsonWriter& out, const Result<T>& r) { write_value(out, r.value()); }
  static void shape(std::string& out) { write_shape<T>(out, ShapeUse::kWritten); }
};
template <>
struct BodyResult<Status> {
  static bool ok(const Status& s) { return s.ok(); }
  static std::string error(Status& s) { return s.error().text; }
  static void write(JsonWriter& out, const Status&) { out.null(); }
  static void shape(std::string& out) { out += "null"; }
};

}  // namespace detail

// Reads a call's arguments into `args` and sets its acting user; the
// outcome that refuses the call, if any.
template <class Args>
std::optional<CommandOutcome> read_arguments(Call& call, const CommandRow& row, bool network,
                                             const JsonValue& json, Args& args) {
  if constexpr (!std::is_same_v<Args, NoArgs>) {
    constexpr auto& d = record_description<Args>;
    Status read = network ? read_record(json, d.name, d.fields, &args, ReadMode::kNetworkArguments)
                          : read_call_arguments(json, row.name, d.fields, &args);
    if (!read.ok()) {
      if (!(network && d.network_lenient)) {
        return CommandOutcome{CommandOutcome::Kind::kBadArguments, read.error().text};
      }
      args = Args{};
    }
    if (!row.access.acting_user.empty() && call.acting_user()) {
      Status set =
          assign_int_field(d.fields, &args, row.access.acting_user, call.acting_user()->id);
      if (!set.ok()) return CommandOutcome{CommandOutcome::Kind::kFailed, set.error().text};
    }
  }
  return std::nullopt;
}

// Commits the row's unit of work, if it opened one: the outcome that fails
// the call when the commit fails.
inline std::optional<CommandOutcome> commit_unit(std::optional<db::Transaction>& unit) {
  if (!unit.has_value()) return std::nullopt;
  if (Status done = unit->commit(); !done.ok()) {
    return CommandOutcome{CommandOutcome::Kind::kFailed, done.error().text};
  }
  return std::nullopt;
}

// The outcome of a call whose answer is in `out`. With the call's answer
// sink, the text went there as it was written, and the outcome's own text
// stays empty; a sink that stopped taking knows the answer did not go
// whole.
inline CommandOutcome written_outcome(Call& call, JsonWriter& out) {
  if (call.answer_sink() == nullptr) return {CommandOutcome::Kind::kOk, out.take()};
  out.finish();
  return {CommandOutcome::Kind::kOk, {}};
}

// Reads the call's arguments and opens the row's unit of work, then gives
// both to `run`, whose outcome is the call's; or the outcome that refuses
// the call or fails it first.
template <class Args, class Run>
CommandOutcome run_in_unit(Call& call, const CommandRow& row, bool network, const JsonValue& json,
                           Run run) {
  Args args{};
  if (auto refused = read_arguments(call, row, network, json, args)) return std::move(*refused);
  auto unit = begin_unit_of_work(call, row.tx);
  if (!unit.ok()) return {CommandOutcome::Kind::kFailed, std::move(unit).error().text};
  return run(std::move(args), *unit);
}

template <class Args, auto Body>
CommandOutcome run_command(Call& call, const CommandRow& row, bool network, const JsonValue& json,
                           JsonWriter::KeyOrder order) {
  return run_in_unit<Args>(call, row, network, json, [&](Args args, auto& unit) {
    auto result = Body(call, std::move(args));
    using R = detail::BodyResult<decltype(result)>;
    if (!R::ok(result)) return CommandOutcome{CommandOutcome::Kind::kFailed, R::error(result)};
    if (auto failed = commit_unit(unit)) return std::move(*failed);
    JsonWriter out(order, call.answer_sink());
    R::write(out, result);
    return written_outcome(call, out);
  });
}

// Runs a body that writes its answer itself, Body(call, args, out), inside
// the row's unit of work. With the call's answer sink, the text goes there
// as it is written: a failure after some of it went leaves the answer cut
// off (the sink's reader sees the call fail).
template <class Args, auto Body>
CommandOutcome run_written(Call& call, const CommandRow& row, bool network, const JsonValue& json,
                           JsonWriter::KeyOrder order) {
  return run_in_unit<Args>(call, row, network, json, [&](Args args, auto& unit) {
    JsonWriter out(order, call.answer_sink());
    if (Status written = Body(call, std::move(args), out); !written.ok()) {
      return CommandOutcome{CommandOutcome::Kind::kFailed, written.error().text};
    }
    if (auto failed = commit_unit(unit)) return std::move(*failed);
    return written_outcome(call, out);
  });
}

template <class Args, auto Body>
void result_shape(std::string& out) {
  detail::BodyResult<decltype(Body(std::declval<Call&>(), std::declval<Args>()))>::shape(out);
}

template <class Args>
std::span<const FieldSpec> args_fields() {
  if constexpr (std::is_same_v<Args, NoArgs>) {
    return {};
  } else {
    return fields_of<Args>();
  }
}

// A row served through both doors.
template <class Args, auto Body>
constexpr CommandRow command(std::string_view name, std::string_view state_key, Tx tx,
                             Access access) {
  return {name,
          state_key,
          tx,
          access,
          true,
          &run_command<Args, Body>,
          &args_fields<Args>,
          &result_shape<Args, Body>};
}

// A row served to the app's own page only.
template <class Args, auto Body>
constexpr CommandRow page_command(std::string_view name, std::string_view state_key, Tx tx,
                                  Access access) {
  CommandRow row = command<Args, Body>(name, state_key, tx, access);
  row.served = false;
  return row;
}

// A row served to the app's own page only, whose message carries a whole
// file to write.
template <class Args, auto Body>
constexpr CommandRow page_file_write(std::string_view name, Access access) {
  CommandRow row = page_command<Args, Body>(name, {}, Tx::kNone, access);
  row.carries_file = true;
  return row;
}

// Writes the register that ForEach(call, args, take) walks as one JSON
// array, each row as it comes: `take` writes the row as the array's next
// element, and fails once the answer's reader has gone, which stops the
// walk.
template <class Args, class Row, auto ForEach>
Status write_rows(Call& call, Args args, JsonWriter& out) {
  out.begin_array();
  QS_TRY(ForEach(call, std::move(args), db::RowTake<Row>([&out](const Row& row) -> Status {
                   if (out.abandoned()) return Error{"The answer is no longer read"};
                   write_value(out, row);
                   return Status::Ok();
                 })));
  out.end_array();
  return Status::Ok();
}

// A whole register served through both doors, whose rows
// ForEach(call, args, take) hands over as its statement steps: the answer
// is the array of them (the same text as a Result<std::vector<Row>> body's),
// written as they come inside the row's unit of work, so every row is read
// from one state of the database and none is held. With the call's answer
// sink (a whole list's file) the unit of work ends once the last row is
// written there.
template <class Args, class Row, auto ForEach>
constexpr CommandRow row_register(std::string_view name, std::string_view state_key, Tx tx,
                                  Access access) {
  return {.name = name,
          .state_key = state_key,
          .tx = tx,
          .access = access,
          .run = &run_written<Args, &write_rows<Args, Row, ForEach>>,
          .args = &args_fields<Args>,
          .result_shape =
              [](std::string& out) { write_shape<std::vector<Row>>(out, ShapeUse::kWritten); },
          .whole_register = true};
}

// Runs Csv(call, args, take), which hands the CSV text to `take` a piece
// at a time, inside the row's unit of work: with the call's answer sink the
// pieces go there as they come (a reader gone fails the rest), otherwise
// they make the outcome's text.
template <class Args, auto Csv>
CommandOutcome run_csv(Call& call, const CommandRow& row, bool network, const JsonValue& json,
                       JsonWriter::KeyOrder) {
  return run_in_unit<Args>(call, row, network, json, [&](Args args, auto& unit) {
    std::string held;
    JsonSink* sink = call.answer_sink();
    const CsvTake take = [&](std::string_view piece) -> Status {
      if (sink == nullptr) {
        held.append(piece);
      } else if (!sink->take(piece)) {
        return Error{"The answer is no longer read"};
      }
      return Status::Ok();
    };
    if (Status made = Csv(call, std::move(args), take); !made.ok()) {
      const bool role = made.error().text == kAdminOnlyText;
      return CommandOutcome{role ? CommandOutcome::Kind::kForbidden : CommandOutcome::Kind::kFailed,
                            made.error().text};
    }
    if (auto failed = commit_unit(unit)) return std::move(*failed);
    return CommandOutcome{CommandOutcome::Kind::kOk, std::move(held)};
  });
}

// How a CSV export's text grows: with the shop's registers (sent as a whole
// list is), or bounded (the price list: a catalogue, answered as any call).
enum class CsvGrowth : uint8_t { kWithShop, kBounded };

// A list's CSV export served to client terminals as its text: the file the
// window's own export writes from the same rows, so a client writes it to a
// file of its own choosing and the server touches no path. One that grows
// with the shop is sent as a whole list is (whole_register). Csv(call,
// args, take) makes the text.
template <class Args, auto Csv>
constexpr CommandRow csv_answer(std::string_view name, std::string_view state_key, Access access,
                                CsvGrowth growth = CsvGrowth::kWithShop) {
  return {.name = name,
          .state_key = state_key,
          .tx = Tx::kRead,
          .access = access,
          .run = &run_csv<Args, Csv>,
          .args = &args_fields<Args>,
          .result_shape = [](std::string& out) { out += "string"; },
          .whole_register = growth == CsvGrowth::kWithShop,
          .csv_answer = true};
}

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);
// Every row, sorted by name.
std::span<const CommandRow> all_commands();

// Each area's rows (src/commands/rows_<area>.cpp).
std::span<const CommandRow> general_rows();
std::span<const CommandRow> account_rows();
std::span<const CommandRow> order_rows();
std::span<const CommandRow> shell_rows();
std::span<const CommandRow> schedule_rows();
std::span<const CommandRow> backup_rows();
std::span<const CommandRow> gdrive_rows();
std::span<const CommandRow> network_rows();
std::span<const CommandRow> catalogue_rows();
std::span<const CommandRow> customer_rows();
std::span<const CommandRow> expense_rows();
std::span<const CommandRow> report_rows();

}  // namespace qs::commands
