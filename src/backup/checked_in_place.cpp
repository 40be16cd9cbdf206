#include "backup/checked_in_place.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backup/column_values.h"
#include "backup/online_copy.h"
#include "backup/restore_checks.h"
#include "backup/restored_counters.h"
#include "backup/schema_objects.h"
#include "backup/temp_file.h"
#include "db/database.h"
#include "db/derived_tables.h"
#include "db/maintained_figures.h"
#include "db/query_value.h"
#include "db/shared_reads.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

// The readers that check at once: one a processor but the two that pack a
// backup and wait for the checks, no fewer than three, and no more than
// six, beyond which each only waits longer for the file's pages.
unsigned checking_threads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors > 2 ? processors - 2 : 0U, 3U, 6U);
}

// The settings in a database file's header that a file built by
// init_database has: a copy with others is rebuilt.
Result<bool> has_program_settings(const db::Connection& conn, const db::Connection& program) {
  for (const char* pragma : {"user_version", "application_id", "auto_vacuum"}) {
    const std::string sql = std::string("PRAGMA ") + pragma;
    QS_ASSIGN_OR_RETURN(const int64_t held, db::query_int(conn, sql));
    QS_ASSIGN_OR_RETURN(const int64_t wanted, db::query_int(program, sql));
    if (held != wanted) return false;
  }
  int reserved = -1;  // asks without changing it
  if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved) !=
      SQLITE_OK) {
    return false;
  }
  return reserved == 0;
}

// The AUTOINCREMENT counters of tables the program does not have, and the
// planner's statistics, which the copy's owner could have written to make
// every search slow, go.
Status clear_foreign_counters_and_statistics(db::Connection& conn) {
  QS_TRY(db::execute_sql(conn,
                         "DELETE FROM main.sqlite_sequence WHERE name NOT IN (SELECT name FROM "
                         "main.sqlite_schema WHERE type = 'table')"));
  QS_ASSIGN_OR_RETURN(
      const std::vector<std::string> statistics,
      db::query_texts(conn,
                      "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND "
                      "name GLOB 'sqlite_stat[1-4]'"));
  for (const std::string& table : statistics) {
    QS_TRY(db::execute_sql(conn, "DELETE FROM main." + quoted_name(table)));
  }
  return Status::Ok();
}

// A piece of the readers' work: integrity_check of a table no rebuild
// writes, with its indexes, then its values held to their rules
// (column_values.h) and its references checked; or a derived table told
// equal to its fill (db/derived_tables.h), a figure table only where it
// passes integrity_check too.
struct Check {
  const TableRules* table = nullptr;
  std::string derived;
};

// What the readers found: whether the tables no rebuild writes passed, and
// which derived tables hold their fill's rows.
struct Verdict {
  bool sound = true;
  std::vector<std::string> equal_to_fill;
};

// Whether the figure or trigram table `table` equals its fill; a figure
// table, which is then kept, must pass integrity_check first. Any failure
// answers false: the table's fill then reads the rows again, and says what
// is wrong with them.
bool derived_equal_to_fill(db::Connection& conn, const std::string& table, bool figure) {
  if (figure) {
    auto verdict = db::query_text(conn, "PRAGMA main.integrity_check(" + quoted_name(table) + ")");
    if (!verdict.ok() || *verdict != "ok") return false;
  }
  const Result<bool> equal = db::derived_table_equals_fill(conn, table);
  return equal.ok() && *equal;
}

// `checks`, shared out among checking_threads() readers of `copy`, the
// first ones first. The file's pages as a whole (each used once, the free
// list) were checked by quick_check before the set-up. Not sound when any
// table fails integrity_check or cannot be read: the rebuild then reads the
// copy again and says what is wrong with it; not sound either where a NULL
// stands for a column's default, which the rebuild stores. Fails with
// check_values' or check_references' refusal.
Result<Verdict> run_checks(const fs::path& copy, const std::vector<Check>& checks) {
  const std::vector<std::string> figures = db::figure_table_names();
  std::atomic<bool> failed{false};
  std::mutex lock;  // guards refusal and equal
  std::optional<Error> refusal;
  std::vector<std::string> equal;
  auto refuse = [&](const Error& error) {
    const std::lock_guard hold(lock);
    if (!refusal) refusal = error;
    failed = true;
  };
  std::vector<db::ReadJob> jobs;
  for (const Check& check : checks) {
    jobs.push_back([&, c = &check](db::Connection& conn) {
      if (failed) return;
      if (c->table == nullptr) {
        const std::string& table = c->derived;
        const bool figure = std::find(figures.begin(), figures.end(), table) != figures.end();
        if (derived_equal_to_fill(conn, table, figure)) {
          const std::lock_guard hold(lock);
          equal.push_back(table);
        }
        return;
      }
      const TableRules& rules = *c->table;
      auto verdict =
          db::query_text(conn, "PRAGMA main.integrity_check(" + quoted_name(rules.table) + ")");
      if (!verdict.ok() || *verdict != "ok") {
        failed = true;
      } else if (Result<bool> values = check_values(conn, rules); !values.ok()) {
        refuse(values.error());
      } else if (!*values) {
        failed = true;  // the row-by-row way stores the defaults
      } else if (Status references = check_references(conn, rules.table); !references.ok()) {
        refuse(references.error());
      }
    });
  }
  const int unopened = db::share_reads(
      static_cast<int>(checking_threads()), [&] { return open_checking_reader(copy); }, jobs);
  if (unopened > 0) failed = true;
  if (refusal) return *refusal;
  return Verdict{!failed, std::move(equal)};
}

// The readers' work, the longest first: the table that takes longest to
// check (its rows times its indexes and itself), then the derived tables'
// comparisons (each reads the large tables), then the other tables, the
// longest first.
Result<std::vector<Check>> ordered_checks(const db::Connection& conn,
                                          const std::vector<TableRules>& tables,
                                          const std::vector<std::string>& derived) {
  // In floating point: a file's largest rowid may be the largest integer.
  std::vector<std::pair<double, const TableRules*>> sized;
  for (const TableRules& rules : tables) {
    // A table without rowids (a trigram table's) counts as short.
    const Result<int64_t> rows =
        db::query_int(conn, "SELECT IFNULL(max(rowid), 0) FROM main." + quoted_name(rules.table));
    QS_ASSIGN_OR_RETURN(
        const int64_t indexes,
        db::query_int(conn, "SELECT count(*) FROM pragma_index_list(?)", rules.table));
    sized.emplace_back(
        rows.ok() ? static_cast<double>(*rows) * static_cast<double>(indexes + 1) : 0, &rules);
  }
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Check> checks;
  for (size_t i = 0; i < sized.size(); ++i) {
    checks.push_back({sized[i].second, {}});
    if (i == 0) {
      for (const std::string& table : derived) checks.push_back({nullptr, table});
    }
  }
  return checks;
}

}  // namespace

Result<bool> checked_in_place(const fs::path& copy) {
  QS_ASSIGN_OR_RETURN(auto conn, open_made_database(copy));
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // The shop's tables with the rules of their values, from the program's
  // own schema, and the trigram tables.
  std::vector<TableRules> untouched;
  {
    QS_ASSIGN_OR_RETURN(auto program, program_schema());
    QS_ASSIGN_OR_RETURN(const SchemaObjects wanted, schema_objects(program));
    QS_ASSIGN_OR_RETURN(const SchemaObjects present, schema_objects(conn));
    if (present != wanted) return false;
    QS_ASSIGN_OR_RETURN(const bool settings, has_program_settings(conn, program));
    if (!settings) return false;
    QS_ASSIGN_OR_RETURN(const std::vector<std::string> tables, shop_tables(program));
    for (const std::string& table : tables) {
      QS_ASSIGN_OR_RETURN(TableRules rules, table_rules(program, table));
      untouched.push_back(std::move(rules));
    }
  }
  // In WAL, as the set-up left it, while the readers check it; a scratch
  // file, deleted when the restore fails or is killed, so nothing of it
  // needs to survive a power cut.
  QS_ASSIGN_OR_RETURN(const std::string mode, db::query_text(conn, "PRAGMA journal_mode = WAL"));
  if (mode != "wal") return Error{"The restored copy could not be opened for checking."};
  QS_TRY(db::execute_sql(conn, "PRAGMA synchronous = OFF"));
  QS_TRY(db::execute_sql(conn, "PRAGMA cache_size = -131072"));

  const std::vector<std::string> figures = db::figure_table_names();
  const std::vector<std::string> derived = db::derived_table_names();
  std::vector<std::string> trigram_tables = derived;
  std::erase_if(trigram_tables, [&](const std::string& t) {
    return std::find(figures.begin(), figures.end(), t) != figures.end();
  });
  // The trigram tables as the file holds them are checked with the shop's:
  // each is then kept as it is, or filled again below from checked rows.
  for (const std::string& table : trigram_tables) untouched.push_back({table, {}});

  // Only reads, on readers of their own: the tables no rebuild writes are
  // checked, and each derived table is compared with its fill, so that a
  // file whose figures and trigrams are right (any backup of the program's
  // own) has none of them written again.
  QS_ASSIGN_OR_RETURN(const std::vector<Check> checks, ordered_checks(conn, untouched, derived));
  // The readers' verdict first: a value beyond its column's domain can make
  // the figures' sums fail ("integer overflow"), and the refusal that names
  // the value says why.
  QS_ASSIGN_OR_RETURN(const Verdict verdict, run_checks(copy, checks));
  if (!verdict.sound) return false;
  const auto equal = [&](const std::string& table) {
    return std::find(verdict.equal_to_fill.begin(), verdict.equal_to_fill.end(), table) !=
           verdict.equal_to_fill.end();
  };
  // The figures are kept only where every one of them equals its count.
  std::vector<std::string> kept = trigram_tables;
  if (std::all_of(figures.begin(), figures.end(), equal)) {
    kept.insert(kept.end(), figures.begin(), figures.end());
  }
  {
    QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
    QS_TRY(db::rebuild_derived_tables(conn, kept));
    QS_TRY(clear_foreign_counters_and_statistics(conn));
    QS_TRY(settle_counters(conn));
    QS_TRY(tx.commit());
  }
  if (!std::all_of(trigram_tables.begin(), trigram_tables.end(), equal)) {
    kept = figures;
    std::copy_if(trigram_tables.begin(), trigram_tables.end(), std::back_inserter(kept), equal);
    QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
    QS_TRY(db::rebuild_derived_tables(conn, kept));
    QS_TRY(tx.commit());
  }
  QS_TRY(db::refresh_statistics(conn));
  QS_TRY(check_program_schema(conn));
  QS_TRY(use_rollback_journal(conn));
  return true;
}

}  // namespace qs::backup
