/*
 * Decides whether an existing shop's database may be opened, and turns a damaged file, a sum
 * beyond its bound or a broken value into one refusal sentence. The checks run in turn on the
 * caller's connection when readers of the file cannot be used, otherwise as jobs shared with two
 * read-only connections. Jobs leave their verdicts in variables that are looked at only once all
 * of them are done, so which failure is reported does not depend on which thread was quickest. The
 * set-up step runs between the checks, and what it changed decides whether the values are read
 * again.
 */
#include "db/start_checks.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/stored_values.h"
#include "db/amount_sums.h"
#include "db/column_checks.h"
#include "db/column_rules.h"
#include "db/derived_tables.h"
#include "db/init_database.h"
#include "db/query_value.h"
#include "db/schema.h"
#include "db/shared_reads.h"

namespace qs::db {
namespace {

// The start's refusal: what stops it, then how the owner goes on.
Error not_opened(const Connection& conn, const std::string& cause) {
  // SQLite gives an empty name for a database in memory; the sentence then names an empty file and
  // folder.
  const char* file = sqlite3_db_filename(conn.handle(), "main");
  const std::filesystem::path path = file != nullptr ? file : "";
  return Error{std::string(kShopNotOpenedPrefix) + cause + ". To go on, move " +
               path.filename().string() + " out of the folder \"" + path.parent_path().string() +
               "\", start the program again, sign in as its administrator and restore your "
               "latest backup (Settings, Backup)."};
}

Error value_not_usable(const Connection& conn, const std::string& table, const BrokenValue& value) {
  return not_opened(conn,
                    "table \"" + table + "\", column \"" + value.column + "\": " + value.cause);
}

// Whether every value of `table` keeps its column's rule.
Status table_values_usable(const Connection& conn, const std::string& table) {
  QS_ASSIGN_OR_RETURN(const TableRules rules, table_rules(conn, table));
  QS_ASSIGN_OR_RETURN(const ValuesVerdict verdict, judge_values(conn, rules));
  if (verdict.broken) return value_not_usable(conn, table, *verdict.broken);
  return Status::Ok();
}

// Readers of the shop's file beside the caller's connection.
constexpr int kReaders = 2;

// check_shop_values as jobs, one per table: the verdict names the first
// table in `tables`' order whose values break a rule, as a read in turn does.
class ValuesRead {
 public:
  explicit ValuesRead(std::vector<std::string> tables)
      : tables_(std::move(tables)), verdicts_(tables_.size(), Status::Ok()) {}
  void add_jobs(std::vector<ReadJob>& jobs) {
    for (size_t i = 0; i < tables_.size(); ++i) {
      // Each job writes only its own slot, so no lock is needed. It holds the address of this
      // object, which must neither move nor go away before the jobs are done.
      jobs.push_back(
          [this, i](const Connection& c) { verdicts_[i] = table_values_usable(c, tables_[i]); });
    }
  }
  Status verdict() const {
    for (const Status& v : verdicts_) QS_TRY(v);
    return Status::Ok();
  }

 private:
  // Must stay declared above verdicts_: members are initialised in this order, and the size of
  // verdicts_ is taken from the filled tables_.
  std::vector<std::string> tables_;
  std::vector<Status> verdicts_;
};

}  // namespace

Status check_shop_is_sound(const Connection& conn) {
  // The argument 1 ends the check at the first problem, so the one value read is either "ok" or
  // that problem's text.
  const Result<std::string> verdict = query_text(conn, "PRAGMA quick_check(1)");
  if (!verdict.ok())
    return not_opened(conn, "its database is damaged (" + verdict.error().text + ")");
  if (*verdict == "ok") return Status::Ok();
  if (const std::string table = table_failing_check(*verdict); !table.empty()) {
    QS_ASSIGN_OR_RETURN(
        const std::string sql,
        query_text(conn, "SELECT sql FROM main.sqlite_schema WHERE type = 'table' AND name = ?",
                   table));
    // When no breaking row is found, control falls through to the general sentence with SQLite's
    // own verdict.
    QS_ASSIGN_OR_RETURN(const std::optional<BrokenValue> broken,
                        first_check_breaker(conn, "main", table, sql));
    if (broken) return value_not_usable(conn, table, *broken);
  }
  return not_opened(conn, "its database is damaged (" + *verdict + ")");
}

Status check_shop_sums(const Connection& conn) {
  QS_ASSIGN_OR_RETURN(const auto beyond, amount_sum_beyond_bound(conn));
  if (beyond) {
    return not_opened(conn, "table \"" + beyond->table + "\": " + sum_beyond_bound(beyond->sum));
  }
  return Status::Ok();
}

Status check_shop_values(const Connection& conn) {
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_table_names(conn));
  for (const std::string& table : tables) QS_TRY(table_values_usable(conn, table));
  return Status::Ok();
}

Status check_shop_around(Connection& conn, const std::function<Status()>& set_up) {
  const char* name = sqlite3_db_filename(conn.handle(), "main");
  const std::string file = name != nullptr ? name : "";
  if (file.empty() || conn.opened_without_room()) {
    QS_TRY(check_shop_is_sound(conn));
    QS_TRY(check_shop_sums(conn));
    QS_TRY(set_up());
    return check_shop_values(conn);
  }
  const auto read_only = [&file] { return Connection::open_read_only(file); };
  QS_ASSIGN_OR_RETURN(const int64_t step, query_int(conn, "PRAGMA user_version"));
  // An older file's values are judged after its upgrade only: its schema
  // steps change what they are read against.
  std::optional<ValuesRead> values_before;
  {
    Status sound = Status::Ok();
    Status sums = Status::Ok();
    std::vector<ReadJob> jobs = {[&](const Connection& c) { sums = check_shop_sums(c); }};
    if (step >= kSchemaVersion) {
      QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_table_names(conn));
      // Built in place before add_jobs, because the jobs keep its address.
      values_before.emplace(tables);
      values_before->add_jobs(jobs);
    }
    // quick_check on the caller's connection: on a connection opened only
    // for reading, SQLite's quick_check skips the tables' CHECK rules.
    share_reads(kReaders, read_only, jobs, {&conn, [&] { sound = check_shop_is_sound(conn); }});
    // Looked at before the sums, since sums read from a damaged file mean little.
    QS_TRY(sound);
    QS_TRY(sums);
  }
  const int64_t changes_before = sqlite3_total_changes64(conn.handle());
  QS_ASSIGN_OR_RETURN(const int64_t schema_before, query_int(conn, "PRAGMA schema_version"));
  QS_TRY(set_up());
  QS_ASSIGN_OR_RETURN(const int64_t schema_after, query_int(conn, "PRAGMA schema_version"));
  // Both numbers are needed: the first counts rows written on this connection, the second moves
  // when the schema changes. With 12 and 12 rows, and schema 40 and 40, the earlier verdict
  // stands; 12 and 13 rows lead to a second reading.
  if (values_before && sqlite3_total_changes64(conn.handle()) == changes_before &&
      schema_after == schema_before) {
    return values_before->verdict();
  }
  // Asked again because set_up may have added or removed tables.
  QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_table_names(conn));
  ValuesRead values(tables);
  std::vector<ReadJob> jobs;
  values.add_jobs(jobs);
  share_reads(kReaders, read_only, jobs, {&conn, {}});
  return values.verdict();
}

}  // namespace qs::db
