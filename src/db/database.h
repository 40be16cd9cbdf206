// SQLite access: RAII connection, statement and transaction, with strict
// column readers. Error texts are the ones the program shows: SQLite's own
// message for a failing statement, and the fixed texts below for misuse
// ("Query returned no rows", "Invalid column type Text at index: 2, name: x").
//
// Thread safety: a Connection and its Statements belong to one thread at a
// time (the connection is opened without SQLite's own mutex). Separate
// connections on one file may be used from separate threads; they meet in
// SQLite's file locking with a 5000 ms busy timeout.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace qs::db {

inline constexpr const char* kNoRowsText = "Query returned no rows";
// SQLite's own text for a write that found no room on the disk.
inline constexpr const char* kDiskFullText = "database or disk is full";

// How a connection reads the database file. A memory map reads pages
// without copying them, but SQLite takes a connection's map down whenever
// another connection has written since its last read, under the lock of the
// whole process's address space, which every thread's page faults then wait
// for: a connection that runs many small reads beside a writer reads best
// through plain reads (kNone).
enum class MemoryMap : uint8_t { kWholeFile, kNone };

// A connection's prepared statements kept for reuse (database.cpp).
class StatementCache;
// What a connection's statements inserted beyond the bound of ids
// (database.cpp).
struct IdWatch;

class Connection {
 public:
  // Every connection watches the rows its statements insert into the shop's
  // tables (schema.h): a row whose id is beyond the bound of ids
  // (kMaxStoredId, core/stored_values.h; AUTOINCREMENT would give ids up to
  // 2^63 - 1, the page reads them exactly up to 2^53 - 1 only) fails the
  // statement that inserted it with "The ids of table "<table>" are used
  // up: the next one would be <id>, and ids go up to 1000000000000000
  // only. Nothing was saved. …", and the transaction holding it cannot
  // commit (its COMMIT fails with the same text and rolls back). Every way
  // in, a command, an import or hand-made SQL, is held by this one check.
  //
  // Opens (creating when missing) the database at `path` read-write, with
  // URI names, extended result codes, a 5000 ms busy timeout, foreign keys
  // on, synchronous FULL (a commit that returned is on the disk), temporary
  // tables in memory, reads through a memory map of the whole file (up to a
  // quarter of the machine's memory; none with MemoryMap::kNone) and a page
  // cache of a sixteenth of the file (2 to 32 MiB). Returns SQLite's error
  // text on failure.
  //
  // A database in WAL cannot even be read while the disk has no room for
  // its shared-memory index file. It is then opened read-only instead, with
  // the index in the process's memory: reads work, and every write fails
  // with kDiskFullText. Such a connection stays read-only after room is
  // freed; see opened_without_room().
  static Result<Connection> open(const std::string& path, MemoryMap map = MemoryMap::kWholeFile);

  // Opens the existing database at `path` (a plain path, never a URI) for
  // reading only, with extended result codes and the busy timeout: its
  // -wal beside it is read as SQLite reads it, and closing the connection
  // changes no file. Returns SQLite's error text on failure.
  static Result<Connection> open_read_only(const std::string& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }
  int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  // True while a transaction is open (SQLite may end one by itself: after
  // a full disk or an I/O error it rolls the whole transaction back).
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  int64_t changes() const { return sqlite3_changes64(db_); }
  // The connection's current error message as an Error.
  Error last_error() const;
  // True when open() found no room on the disk and opened the database
  // read-only. A caller that keeps a connection open reopens it while this
  // is true, so that writes work again once there is room.
  bool opened_without_room() const;

  // Lets rows beyond the bound of ids in (`watched` false) or holds them to
  // it again: only for code that holds the rows it writes to the rules
  // itself and names what it refuses (the restore's copy of a shop's rows),
  // and for tests that write the files an earlier build could leave.
  void watch_ids(bool watched);

 private:
  explicit Connection(sqlite3* db);
  // Opens `name` (a path or a URI, as `flags` say) with the error codes and
  // busy timeout.
  static Result<Connection> open_file(const std::string& name, int flags);
  // Finalises the kept statements, then closes.
  void close();

  friend class Statement;
  sqlite3* db_;
  std::unique_ptr<StatementCache> cache_;
  std::unique_ptr<IdWatch> ids_;
};

class Statement {
 public:
  // Prepares one statement. Returns SQLite's error text on failure.
  //
  // The connection keeps the statements of its most recent texts: preparing
  // a text again reuses one (reset, its bindings cleared) instead of
  // compiling it anew. A Statement must therefore not outlive its
  // Connection.
  static Result<Statement> prepare(const Connection& conn, std::string_view sql);

  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)),
        db_(other.db_),
        cache_(other.cache_),
        ids_(other.ids_) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in SQLite.
  Status bind(int index, int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Status bind(int index, double value);
  Status bind(int index, std::string_view value);
  Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Status bind(int index, std::nullopt_t);
  template <typename T>
  Status bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }

  // Binds every argument in order, starting at parameter 1. Fails with the
  // parameter-count text when the count differs from the statement's.
  template <typename... Args>
  Status bind_all(const Args&... args) {
    QS_TRY(check_parameter_count(static_cast<int>(sizeof...(Args))));
    int index = 0;
    Status status;
    ((status.ok() ? (status = bind(++index, args), 0) : 0), ...);
    return status;
  }

  // Advances: true when a row is ready, false when done.
  Result<bool> step();
  // Advances and requires a row; fails with "Query returned no rows".
  Status step_row();
  // Runs to completion a statement that returns no rows; returns the number
  // of changed rows. A statement that returns a row fails with "Execute
  // returned results - did you mean to call query?".
  Result<int64_t> execute();
  // Makes the statement ready to run again with new bindings.
  void reset();

  int column_count() const { return sqlite3_column_count(stmt_); }

  // Strict readers: the column must hold the asked kind (NULL only for the
  // optional forms; a double accepts an integer). Otherwise they fail with
  // "Invalid column type <Kind> at index: <i>, name: <name>", and with
  // "Invalid column index: <i>" past the row's end.
  Result<int64_t> get_int(int col) const;
  Result<std::optional<int64_t>> get_optional_int(int col) const;
  Result<double> get_double(int col) const;
  Result<std::optional<double>> get_optional_double(int col) const;
  Result<std::string> get_text(int col) const;
  Result<std::optional<std::string>> get_optional_text(int col) const;
  // 0/1 integer column as a flag (any non-zero is true).
  Result<bool> get_bool(int col) const;
  // get_text and get_optional_text into an existing value, whose buffer is
  // reused: row readers call these for every text column of long lists.
  // On failure `out` is left as it was.
  Status read_text(int col, std::string& out) const;
  Status read_optional_text(int col, std::optional<std::string>& out) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  Statement(sqlite3_stmt* stmt, sqlite3* db, StatementCache* cache, IdWatch* ids)
      : stmt_(stmt), db_(db), cache_(cache), ids_(ids) {}
  // Hands the statement back to its cache, or finalises it.
  void release();
  Status check_parameter_count(int given) const;
  // The column's value in the current row (valid until the next step), or
  // "Invalid column index: <i>". One call instead of one per question asked
  // of the column: the row readers ask several of every column of long lists.
  Result<sqlite3_value*> column_value(int col) const;
  Error column_type_error(int col) const;
  Status bind_result(int rc) const;

  sqlite3_stmt* stmt_;
  sqlite3* db_;
  StatementCache* cache_;  // null: finalised when done
  IdWatch* ids_;           // the connection's; null for a moved-from one
};

// Reads one column as an optional 64-bit integer (NULL gives absent).
inline Result<std::optional<int64_t>> get_optional_int_column(const Statement& stmt, int col) {
  return stmt.get_optional_int(col);
}

// Steps `stmt` through its rows, calling on_row() (which reads the row from
// `stmt` and returns a Status) at each. Stops at the first failure of a
// step or of on_row, with its text.
template <typename OnRow>
Status for_each_step(Statement& stmt, OnRow&& on_row) {
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return Status::Ok();
    QS_TRY(on_row());
  }
}

// A transaction that rolls back unless committed.
class Transaction {
 public:
  enum class Mode { kDeferred, kImmediate };

  // Begins a transaction. Use kImmediate whenever the transaction reads
  // before it writes, so a second writer waits for the busy timeout instead
  // of failing with "database is locked" at its first write.
  static Result<Transaction> begin(Connection& conn, Mode mode = Mode::kDeferred);

  Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_;
};

// A savepoint inside the caller's transaction: everything written after it
// is undone unless it is released, while the work before it stays. Lets one
// unit of work keep going past a failed part (one row of an import).
class Savepoint {
 public:
  // Opens the savepoint "qs_part". Returns SQLite's text on failure.
  static Result<Savepoint> begin(Connection& conn);

  Savepoint(Savepoint&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  Savepoint& operator=(Savepoint&&) = delete;
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  // Not released: rolls back to the savepoint and closes it.
  ~Savepoint();

  // Keeps the work since the savepoint as part of the enclosing transaction.
  Status release();

 private:
  explicit Savepoint(Connection* conn) : conn_(conn) {}
  Connection* conn_;
};

// Brings the query planner's statistics (sqlite_stat1) up to date from a
// bounded sample of each index when they are missing or more than twice off
// the size of one of the shop's growing tables (of 1,000 rows or more), so
// that plans follow the data rather than luck. For the start and for after
// a bulk change of the tables: an import or a restore, after its commit.
// Otherwise, and on a connection opened without room, writes nothing.
// Returns SQLite's text on failure, which leaves the old statistics.
Status refresh_statistics(Connection& conn);

// Prepares, runs to completion and finalizes one statement without
// parameters; returns the number of changed rows. Fails with SQLite's text,
// with "Wrong number of parameters passed to query. Got 0, needed N" when the
// statement declares parameters, and with "Execute returned results - did you
// mean to call query?" when it returns rows. Starts no transaction.
Result<int64_t> execute_sql(Connection& conn, std::string_view sql);

// Prepares, binds and executes one statement that returns no rows.
template <typename... Args>
Result<int64_t> execute(Connection& conn, std::string_view sql, const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  return stmt.execute();
}

}  // namespace qs::db
