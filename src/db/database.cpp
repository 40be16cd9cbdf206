#include "db/database.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/stored_values.h"
#include "db/journal_mode.h"
#include "db/schema.h"

namespace qs::db {
namespace {

const char* kind_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// The URI parameter that makes SQLite keep a WAL database's shared-memory
// index in the process's memory and open the database read-only.
constexpr const char* kReadOnlyIndex = "readonly_shm";

bool without_room(sqlite3* db) {
  const char* name = sqlite3_db_filename(db, "main");
  return name != nullptr && sqlite3_uri_boolean(name, kReadOnlyIndex, 0) != 0;
}

Error sqlite_error(sqlite3* db, int rc) {
  // A write on a connection opened without room fails for that lack of room,
  // whatever SQLite makes of its read-only index.
  if (db != nullptr && (rc & 0xFF) == SQLITE_READONLY && without_room(db)) {
    return Error{kDiskFullText};
  }
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return Error{msg && *msg ? msg : sqlite3_errstr(rc)};
}

// The file-system's "no room left": a full disk, a used-up quota or a
// file-size limit.
bool no_room(int system_errno) {
  return system_errno == ENOSPC || system_errno == EDQUOT || system_errno == EFBIG;
}

// `path` as a URI that asks for the index in memory. A plain path has the
// characters that a URI reads specially escaped.
std::string with_index_in_memory(const std::string& path) {
  std::string uri;
  if (path.rfind("file:", 0) == 0) {
    uri = path + (path.find('?') == std::string::npos ? "?" : "&");
  } else {
    uri = "file:";
    for (const char c : path) {
      if (c == '%') {
        uri += "%25";
      } else if (c == '?') {
        uri += "%3f";
      } else if (c == '#') {
        uri += "%23";
      } else {
        uri += c;
      }
    }
    uri += "?";
  }
  return uri + kReadOnlyIndex + "=1";
}

constexpr int64_t kMiB = int64_t{1} << 20;

// The machine's memory, or 0 when the system does not say.
int64_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page_size > 0 ? int64_t{pages} * page_size : 0;
}

// How much of the file a connection maps and how many KiB of pages it keeps
// in its own cache: the whole file with room to grow, so that no read of an
// old year falls outside the map and through to read(), up to a quarter of
// the machine's memory. The map's pages belong to the system's file cache
// and are shared by every connection; the page cache is the connection's
// own memory, which holds only what the map does not (pages being written),
// so a sixteenth of the file, between SQLite's default 2 MiB and 32 MiB.
struct MemorySizes {
  int64_t mmap_bytes;
  int64_t cache_kib;
};

MemorySizes memory_sizes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  const int64_t file = error ? 0 : static_cast<int64_t>(size);
  const int64_t memory = physical_memory();
  const int64_t cap = memory > 0 ? std::max(256 * kMiB, memory / 4) : 256 * kMiB;
  return {std::clamp(file + file / 4 + 64 * kMiB, 256 * kMiB, cap),
          std::clamp(file / 16, 2 * kMiB, 32 * kMiB) / 1024};
}

}  // namespace

// The most recently used statements of one connection, by their text. A
// statement is out of the cache while a Statement holds it; two holders of
// one text each get their own. Belongs to the connection's thread.
class StatementCache {
 public:
  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() {
    for (const Kept& kept : kept_) sqlite3_finalize(kept.stmt);
  }

  // A kept statement of exactly `sql`, now the caller's; null when none.
  sqlite3_stmt* take(std::string_view sql) {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->sql == sql) {
        sqlite3_stmt* stmt = it->stmt;
        kept_.erase(std::next(it).base());
        return stmt;
      }
    }
    return nullptr;
  }

  // Resets `stmt` (ending any read it holds open) and keeps it; the least
  // recently used one is finalised beyond the bound.
  void give_back(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (kept_.size() == kMaxKept) {
      sqlite3_finalize(kept_.front().stmt);
      kept_.erase(kept_.begin());
    }
    kept_.push_back({sqlite3_sql(stmt), stmt});
  }

 private:
  static constexpr std::size_t kMaxKept = 64;
  struct Kept {
    std::string_view sql;  // SQLite's copy, alive as long as the statement
    sqlite3_stmt* stmt;
  };
  std::vector<Kept> kept_;
};

// SQLite reports every row a statement writes (the update hook) and asks
// before every commit (the commit hook): a row inserted into a shop table
// with an id beyond the bound is remembered, its statement fails with the
// refusal, and the transaction that holds it is rolled back at its commit,
// whoever ends it.
struct IdWatch {
  bool watched = true;
  std::string refusal;   // of the latest such row, for the statement that reports it
  uint64_t refused = 0;  // such rows seen, so that a statement tells its own
  bool pending = false;  // the open transaction holds one
};

namespace {

void watch_row(void* data, int op, const char* database, const char* table, sqlite3_int64 id) {
  auto* watch = static_cast<IdWatch*>(data);
  if (op != SQLITE_INSERT || is_stored_id(id) || !watch->watched) return;
  if (std::string_view(database) != "main" || !is_shop_table(table)) return;
  watch->refusal = ids_used_up(table, id);
  ++watch->refused;
  watch->pending = true;
}

int refuse_commit(void* data) { return static_cast<IdWatch*>(data)->pending ? 1 : 0; }

void forget_rows(void* data) { static_cast<IdWatch*>(data)->pending = false; }

}  // namespace

constexpr int kReadWriteFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

Result<Connection> Connection::open_file(const std::string& name, int flags) {
  // SQLite counts every allocation of the process under one lock by
  // default; beside a LAN's readers the writing thread waited on that lock
  // more than on its own work. Nothing reads the count, so it is turned off
  // before the library starts (the first open starts it).
  static const int kNoMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  static_cast<void>(kNoMemoryCount);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    Error error = sqlite_error(db, rc);
    sqlite3_close(db);
    return error;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  return Connection(db);
}

Result<Connection> Connection::open(const std::string& path, MemoryMap map) {
  QS_ASSIGN_OR_RETURN(Connection conn, open_file(path, kReadWriteFlags));
  // The first read sets up a WAL database's index; other failures are left
  // to the statements below, which meet them again.
  if (sqlite3_exec(conn.db_, "PRAGMA schema_version;", nullptr, nullptr, nullptr) != SQLITE_OK &&
      no_room(sqlite3_system_errno(conn.db_))) {
    QS_ASSIGN_OR_RETURN(conn, open_file(with_index_in_memory(path), kReadWriteFlags));
  }
  // The system SQLite leaves foreign keys off; every connection turns them on
  // before its first statement.
  QS_TRY(execute_sql(conn, "PRAGMA foreign_keys = ON;"));
  QS_TRY(execute_sql(conn, "PRAGMA synchronous = FULL;"));
  // Savepoints (one per imported row) keep their undo pages in a statement
  // journal, and large sorts spill to temporary tables: in memory instead of
  // temporary files, a 10,000-row import takes about 2.5x less time.
  QS_TRY(execute_sql(conn, "PRAGMA temp_store = MEMORY;"));
  // A log that grew past its usual size is cut back when it starts over.
  sqlite3_exec(conn.db_, ("PRAGMA journal_size_limit = " + std::to_string(kUsualLogBytes)).c_str(),
               nullptr, nullptr, nullptr);
  // Sizes are a matter of speed: a value SQLite refuses (a map larger than
  // its build allows is cut down by SQLite itself) leaves its default.
  const MemorySizes sizes = memory_sizes(path);
  const int64_t mapped = map == MemoryMap::kWholeFile ? sizes.mmap_bytes : 0;
  sqlite3_exec(conn.db_, ("PRAGMA mmap_size = " + std::to_string(mapped)).c_str(), nullptr, nullptr,
               nullptr);
  sqlite3_exec(conn.db_, ("PRAGMA cache_size = -" + std::to_string(sizes.cache_kib)).c_str(),
               nullptr, nullptr, nullptr);
  return conn;
}

Result<Connection> Connection::open_read_only(const std::string& path) {
  return open_file(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

Connection::Connection(sqlite3* db)
    : db_(db), cache_(std::make_unique<StatementCache>()), ids_(std::make_unique<IdWatch>()) {
  sqlite3_update_hook(db_, watch_row, ids_.get());
  sqlite3_commit_hook(db_, refuse_commit, ids_.get());
  sqlite3_rollback_hook(db_, forget_rows, ids_.get());
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      ids_(std::move(other.ids_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    ids_ = std::move(other.ids_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  cache_.reset();
  sqlite3_close(db_);
  db_ = nullptr;
}

Error Connection::last_error() const { return sqlite_error(db_, sqlite3_errcode(db_)); }

bool Connection::opened_without_room() const { return without_room(db_); }

void Connection::watch_ids(bool watched) { ids_->watched = watched; }

namespace {

// Tables below this many rows are read whole in a moment whatever the plan.
constexpr int64_t kRowsWorthStatistics = 1000;

// Whether the planner's row estimate of one of the shop's growing tables is
// missing or more than twice off its size (its largest id: rows are seldom
// deleted). Both reads walk one path of a b-tree, so a start pays for them
// in microseconds.
Result<bool> statistics_stale(const Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto has_stats,
                      Statement::prepare(conn,
                                         "SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                         "'table' AND name = 'sqlite_stat1'"));
  QS_TRY(has_stats.step_row());
  QS_ASSIGN_OR_RETURN(const int64_t stats_table, has_stats.get_int(0));
  for (const char* table : {"orders", "order_items", "payments", "customers", "pickup_delivery"}) {
    QS_ASSIGN_OR_RETURN(
        auto largest,
        Statement::prepare(conn, std::string("SELECT COALESCE(MAX(rowid), 0) FROM ") + table));
    QS_TRY(largest.step_row());
    QS_ASSIGN_OR_RETURN(const int64_t rows, largest.get_int(0));
    if (rows < kRowsWorthStatistics) continue;
    if (stats_table == 0) return true;
    QS_ASSIGN_OR_RETURN(auto stat, Statement::prepare(conn,
                                                      "SELECT stat FROM sqlite_stat1 WHERE tbl = "
                                                      "? AND idx IS NOT NULL LIMIT 1"));
    QS_TRY(stat.bind(1, std::string_view(table)));
    QS_ASSIGN_OR_RETURN(const bool has_row, stat.step());
    if (!has_row) return true;
    QS_ASSIGN_OR_RETURN(const auto text, stat.get_optional_text(0));
    const int64_t estimate = text ? std::atoll(text->c_str()) : 0;
    if (estimate * 2 < rows || estimate > rows * 2) return true;
  }
  return false;
}

}  // namespace

Status refresh_statistics(Connection& conn) {
  if (conn.opened_without_room()) return Status::Ok();
  QS_ASSIGN_OR_RETURN(const bool stale, statistics_stale(conn));
  if (!stale) return Status::Ok();
  // A bounded sample per index: milliseconds on a shop of any size, and
  // close enough for the planner to choose between indexes.
  if (sqlite3_exec(conn.handle(), "PRAGMA analysis_limit = 1000; ANALYZE;", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    return conn.last_error();
  }
  return Status::Ok();
}

Result<Statement> Statement::prepare(const Connection& conn, std::string_view sql) {
  StatementCache* cache = conn.cache_.get();
  if (cache != nullptr) {
    if (sqlite3_stmt* kept = cache->take(sql))
      return Statement(kept, conn.handle(), cache, conn.ids_.get());
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(conn.handle(), sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return sqlite_error(conn.handle(), rc);
  }
  if (stmt == nullptr) return Error{"Statement is empty"};
  // Kept only when the statement is the whole text, so that the text it is
  // kept under (SQLite's copy of it) is the text a later call asks for.
  if (tail != sql.data() + sql.size()) cache = nullptr;
  return Statement(stmt, conn.handle(), cache, conn.ids_.get());
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
    cache_ = other.cache_;
    ids_ = other.ids_;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  if (cache_ != nullptr) {
    cache_->give_back(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

Status Statement::bind_result(int rc) const {
  if (rc == SQLITE_OK) return Status::Ok();
  return sqlite_error(db_, rc);
}

Status Statement::bind(int index, int64_t value) {
  return bind_result(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind(int index, double value) {
  return bind_result(sqlite3_bind_double(stmt_, index, value));
}

Status Statement::bind(int index, std::string_view value) {
  return bind_result(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, std::nullopt_t) {
  return bind_result(sqlite3_bind_null(stmt_, index));
}

Status Statement::check_parameter_count(int given) const {
  const int needed = sqlite3_bind_parameter_count(stmt_);
  if (given == needed) return Status::Ok();
  return Error{"Wrong number of parameters passed to query. Got " + std::to_string(given) +
               ", needed " + std::to_string(needed)};
}

Result<bool> Statement::step() {
  const uint64_t refused = ids_ != nullptr ? ids_->refused : 0;
  const int rc = sqlite3_step(stmt_);
  if (ids_ != nullptr && (ids_->refused != refused || rc == SQLITE_CONSTRAINT_COMMITHOOK)) {
    return Error{ids_->refusal};
  }
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return sqlite_error(db_, rc);
}

Status Statement::step_row() {
  QS_ASSIGN_OR_RETURN(const bool has_row, step());
  if (!has_row) return Error{kNoRowsText};
  return Status::Ok();
}

Result<int64_t> Statement::execute() {
  QS_ASSIGN_OR_RETURN(const bool has_row, step());
  if (has_row) return Error{"Execute returned results - did you mean to call query?"};
  return static_cast<int64_t>(sqlite3_changes64(db_));
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Result<sqlite3_value*> Statement::column_value(int col) const {
  if (col < 0 || col >= sqlite3_column_count(stmt_)) {
    return Error{"Invalid column index: " + std::to_string(col)};
  }
  return sqlite3_column_value(stmt_, col);
}

Error Statement::column_type_error(int col) const {
  const char* name = sqlite3_column_name(stmt_, col);
  return Error{std::string("Invalid column type ") + kind_name(sqlite3_column_type(stmt_, col)) +
               " at index: " + std::to_string(col) + ", name: " + (name ? name : "")};
}

Result<int64_t> Statement::get_int(int col) const {
  QS_ASSIGN_OR_RETURN(sqlite3_value* const value, column_value(col));
  if (sqlite3_value_type(value) != SQLITE_INTEGER) return column_type_error(col);
  return static_cast<int64_t>(sqlite3_value_int64(value));
}

Result<std::optional<int64_t>> Statement::get_optional_int(int col) const {
  QS_ASSIGN_OR_RETURN(sqlite3_value* const value, column_value(col));
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return std::optional<int64_t>();
    case SQLITE_INTEGER:
      return std::optional<int64_t>(sqlite3_value_int64(value));
    default:
      return column_type_error(col);
  }
}

Result<double> Statement::get_double(int col) const {
  QS_ASSIGN_OR_RETURN(sqlite3_value* const value, column_value(col));
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return column_type_error(col);
  return sqlite3_value_double(value);
}

Result<std::optional<double>> Statement::get_optional_double(int col) const {
  QS_ASSIGN_OR_RETURN(sqlite3_value* const value, column_value(col));
  if (sqlite3_value_type(value) == SQLITE_NULL) return std::optional<double>();
  QS_ASSIGN_OR_RETURN(const double v, get_double(col));
  return std::optional<double>(v);
}

Result<std::string> Statement::get_text(int col) const {
  std::string text;
  QS_TRY(read_text(col, text));
  return text;
}

Result<std::optional<std::string>> Statement::get_optional_text(int col) const {
  std::optional<std::string> text;
  QS_TRY(read_optional_text(col, text));
  return text;
}

Status Statement::read_text(int col, std::string& out) const {
  QS_ASSIGN_OR_RETURN(sqlite3_value* const value, column_value(col));
  if (sqlite3_value_type(value) != SQLITE_TEXT) return column_type_error(col);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  out.assign(text, static_cast<size_t>(sqlite3_value_bytes(value)));
  return Status::Ok();
}

Status Statement::read_optional_text(int col, std::optional<std::string>& out) const {
  QS_ASSIGN_OR_RETURN(sqlite3_value* const value, column_value(col));
  if (sqlite3_value_type(value) == SQLITE_NULL) {
    out.reset();
    return Status::Ok();
  }
  if (out) return read_text(col, *out);
  std::string text;
  QS_TRY(read_text(col, text));
  out = std::move(text);
  return Status::Ok();
}

Result<bool> Statement::get_bool(int col) const {
  QS_ASSIGN_OR_RETURN(const int64_t v, get_int(col));
  return v != 0;
}

Result<Transaction> Transaction::begin(Connection& conn, Mode mode) {
  QS_TRY(execute_sql(conn, mode == Mode::kImmediate ? "BEGIN IMMEDIATE" : "BEGIN"));
  return Transaction(&conn);
}

Transaction::~Transaction() {
  if (conn_ != nullptr) sqlite3_exec(conn_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit() {
  if (conn_ == nullptr) return Error{"Transaction is already finished"};
  QS_TRY(execute_sql(*conn_, "COMMIT"));
  conn_ = nullptr;
  return Status::Ok();
}

Result<Savepoint> Savepoint::begin(Connection& conn) {
  QS_TRY(execute_sql(conn, "SAVEPOINT qs_part"));
  return Savepoint(&conn);
}

Savepoint::~Savepoint() {
  if (conn_ != nullptr) {
    sqlite3_exec(conn_->handle(), "ROLLBACK TO qs_part; RELEASE qs_part", nullptr, nullptr,
                 nullptr);
  }
}

Status Savepoint::release() {
  if (conn_ == nullptr) return Error{"Savepoint is already finished"};
  QS_TRY(execute_sql(*conn_, "RELEASE qs_part"));
  conn_ = nullptr;
  return Status::Ok();
}

Result<int64_t> execute_sql(Connection& conn, std::string_view sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all());
  return stmt.execute();
}

}  // namespace qs::db
