#include "backup/checked_in_place.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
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

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

// The readers that check tables at once: the large tables of a shop (its
// customers, orders, lines and their trigram tables) take most of the time.
constexpr int kCheckingThreads = 3;

Result<db::Connection> open_reader(const fs::path& copy) {
  QS_ASSIGN_OR_RETURN(auto conn, open_made_database(copy, Access::kReadOnly));
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // Through a map of the file, as the program's own connections read: a
  // reader without one took four times as long.
  QS_TRY(db::execute_sql(conn, "PRAGMA cache_size = -65536"));
  QS_TRY(db::query_int(conn, "PRAGMA mmap_size = 1073741824"));
  return conn;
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

// integrity_check of each of `tables` with its indexes, then its values
// held to their rules (column_values.h) and its references checked, shared
// out among kCheckingThreads readers of `copy`. The file's pages as a whole
// (each used once, the free list) were checked by quick_check before the
// set-up. False when any table fails integrity_check or cannot be read: the
// rebuild then reads the copy again and says what is wrong with it; false
// too where a NULL stands for a column's default, which the rebuild stores.
// Fails with check_values' or check_references' refusal.
Result<bool> tables_pass_checks(const fs::path& copy, const std::vector<TableRules>& tables) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex refusal_lock;
  std::optional<Error> refusal;
  auto check = [&] {
    auto conn = open_reader(copy);
    if (!conn.ok()) failed = true;
    while (!failed) {
      const size_t i = next++;
      if (i >= tables.size()) return;
      const std::string& table = tables[i].table;
      auto verdict =
          db::query_text(*conn, "PRAGMA main.integrity_check(" + quoted_name(table) + ")");
      if (!verdict.ok() || *verdict != "ok") {
        failed = true;
      } else if (Result<bool> values = check_values(*conn, tables[i]); !values.ok()) {
        const std::lock_guard hold(refusal_lock);
        if (!refusal) refusal = values.error();
        failed = true;
      } else if (!*values) {
        failed = true;  // the row-by-row way stores the defaults
      } else if (Status references = check_references(*conn, table); !references.ok()) {
        const std::lock_guard hold(refusal_lock);
        if (!refusal) refusal = references.error();
        failed = true;
      }
    }
  };
  std::vector<std::future<void>> readers;
  for (int i = 0; i < kCheckingThreads; ++i) {
    readers.push_back(std::async(std::launch::async, check));
  }
  for (auto& reader : readers) reader.get();
  if (refusal) return *refusal;
  return !failed;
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
  // In WAL while the readers check it beside the writes; a scratch file,
  // deleted when the restore fails or is killed, so nothing of it needs to
  // survive a power cut.
  QS_ASSIGN_OR_RETURN(const std::string mode, db::query_text(conn, "PRAGMA journal_mode = WAL"));
  if (mode != "wal") return Error{"The restored copy could not be opened for checking."};
  QS_TRY(db::execute_sql(conn, "PRAGMA synchronous = OFF"));
  QS_TRY(db::execute_sql(conn, "PRAGMA cache_size = -131072"));

  const std::vector<std::string> figures = db::figure_table_names();
  std::vector<std::string> trigram_tables = db::derived_table_names();
  std::erase_if(trigram_tables, [&](const std::string& t) {
    return std::find(figures.begin(), figures.end(), t) != figures.end();
  });
  // The trigram tables as the file holds them are checked with the shop's:
  // each is then kept as it is, or filled again below from checked rows.
  for (const std::string& table : trigram_tables) untouched.push_back({table, {}});

  // The readers check the tables no rebuild writes, and compare the trigram
  // tables with their fills, while the writer counts the figures again: in
  // WAL each reader keeps the file as it was when it began. The figures are
  // written from the rows here and need no check of their own.
  auto untouched_sound =
      std::async(std::launch::async, tables_pass_checks, copy, std::cref(untouched));
  auto equal_to_fill = std::async(std::launch::async, [&]() -> Result<std::vector<std::string>> {
    QS_ASSIGN_OR_RETURN(auto reader, open_reader(copy));
    return db::derived_tables_equal_to_fill(reader);
  });
  const Status written = [&]() -> Status {
    QS_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(conn, db::Transaction::Mode::kImmediate));
    QS_TRY(db::rebuild_derived_tables(conn, trigram_tables));
    QS_TRY(clear_foreign_counters_and_statistics(conn));
    QS_TRY(settle_counters(conn));
    return tx.commit();
  }();
  // The readers' verdict first: a value beyond its column's domain can make
  // the figures' sums fail ("integer overflow"), and the refusal that names
  // the value says why.
  QS_ASSIGN_OR_RETURN(const bool sound, untouched_sound.get());
  if (!sound) return false;
  QS_TRY(written);
  QS_ASSIGN_OR_RETURN(std::vector<std::string> kept, equal_to_fill.get());
  if (kept.size() != trigram_tables.size()) {
    kept.insert(kept.end(), figures.begin(), figures.end());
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
