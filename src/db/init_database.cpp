#include "db/init_database.h"

#include <array>
#include <cassert>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/install_values.h"
#include "core/password.h"
#include "db/account_changes.h"
#include "db/added_indexes.h"
#include "db/catalogue_corrections.h"
#include "db/catalogue_seed.h"
#include "db/default_settings.h"
#include "db/default_time_slots.h"
#include "db/journal_mode.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "db/schema.h"
#include "db/start_checks.h"
#include "db/stored_value_mending.h"

namespace qs::db {
namespace {

constexpr std::array<std::string_view, 7> kExpenseCategories = {
    "Rent", "Utilities", "Detergent & Supplies", "Staff Salary", "Fuel", "Maintenance", "Others"};

constexpr std::string_view kInsertSetting =
    "INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?);";

bool has_settings_table(const Connection& conn) {
  // An unreadable answer counts as a new file: the fresh path then fails
  // loudly on the first table that exists instead of guessing.
  const Result<int64_t> count =
      query_int(conn, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='settings';");
  return count.ok() && *count > 0;
}

// Whether the set-up writes the built-in administrator into a shop without
// any account.
enum class Administrator { kWriteWhereNoAccount, kNever };

// Whether the set-up checks the file before it opens the shop
// (start_checks.h), or leaves that to its caller (a restore, which runs the
// same checks with its own texts).
enum class Checks { kAtTheStart, kByTheCaller };

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kSequences = {
    {{"ORDER", "ORD-"}, {"CUSTOMER", "CUST-"}}};

// The checks below treat an unreadable answer as "missing": the start then
// writes, and reports what really fails.
bool count_is(const Result<int64_t>& count, int64_t expected) {
  return count.ok() && *count == expected;
}

bool system_rows_missing(const Connection& conn, Administrator administrator) {
  for (const auto& [key, prefix] : kSequences) {
    if (!count_is(
            query_int(conn, "SELECT count(*) FROM number_sequences WHERE sequence_key = ?", key),
            1)) {
      return true;
    }
  }
  if (administrator == Administrator::kWriteWhereNoAccount &&
      count_is(query_int(conn, "SELECT count(*) FROM users;"), 0)) {
    return true;
  }
  return !count_is(query_int(conn,
                             "SELECT count(*) FROM customers WHERE customer_code = "
                             "'WALK-IN';"),
                   1);
}

bool time_slots_empty(const Connection& conn) {
  const Result<int64_t> slots = query_int(conn, "SELECT COUNT(*) FROM time_slots");
  return !slots.ok() || *slots == 0;
}

// The first kRestoredSettingCount default settings whose keys are missing.
std::vector<const DefaultSetting*> missing_restored_settings(const Connection& conn) {
  std::vector<const DefaultSetting*> missing;
  for (size_t i = 0; i < kRestoredSettingCount; ++i) {
    const DefaultSetting& setting = default_settings[i];
    const Result<int64_t> stored =
        query_int(conn, "SELECT count(*) FROM settings WHERE key = ?;", setting.key);
    if (!stored.ok() || *stored == 0) missing.push_back(&setting);
  }
  return missing;
}

// The rows that orders, customer numbers and the first sign-in depend on.
// Each is written only where missing. The administrator is written only
// into a shop without any account: a shop whose administrator was renamed,
// or whose accounts came from a restored file, must never get a second
// account with the installation's initial password beside its own.
// The caller holds an IMMEDIATE transaction (this reads before it writes).
Status write_missing_system_rows(Connection& conn, const std::string& now,
                                 Administrator administrator) {
  for (const auto& [key, prefix] : kSequences) {
    QS_TRY(execute(conn,
                   "INSERT OR IGNORE INTO number_sequences (sequence_key, current_value, prefix, "
                   "pad_length, updated_at) VALUES (?, 0, ?, 6, ?)",
                   key, prefix, now));
  }
  QS_ASSIGN_OR_RETURN(const int64_t accounts, query_int(conn, "SELECT count(*) FROM users;"));
  if (accounts == 0 && administrator == Administrator::kWriteWhereNoAccount) {
    QS_ASSIGN_OR_RETURN(const std::string hash,
                        hash_password(install_values().admin_initial_password));
    QS_TRY(execute(conn,
                   "INSERT INTO users (name, mobile, email, username, password_hash, "
                   "role, is_active, is_system, created_at, updated_at) "
                   "VALUES ('Administrator', NULL, NULL, 'admin', ?, 'ADMIN', 1, 1, ?, ?)",
                   hash, now, now));
  }
  QS_TRY(execute(conn,
                 "INSERT OR IGNORE INTO customers (customer_code, name, mobile, customer_type, "
                 "is_system, is_active, created_at, updated_at) "
                 "VALUES ('WALK-IN', 'Walk-in Customer', '0000000000', 'Walk-in', 1, 1, ?, ?)",
                 now, now));
  return Status::Ok();
}

Status record_schema_version(Connection& conn) {
  QS_TRY(execute_sql(conn, "PRAGMA user_version = " + std::to_string(kSchemaVersion)));
  return Status::Ok();
}

Status create_fresh(Connection& conn, Administrator administrator) {
  QS_ASSIGN_OR_RETURN(auto tx, Transaction::begin(conn, Transaction::Mode::kImmediate));
  QS_TRY(create_schema(conn));
  QS_TRY(create_added_indexes(conn, 0));
  QS_TRY(install_maintained_figures(conn));
  QS_TRY(create_order_search_index(conn));
  QS_TRY(install_account_change_counter(conn));
  const std::string now = format_rfc3339_utc(now_utc());

  QS_ASSIGN_OR_RETURN(auto insert_setting, Statement::prepare(conn, kInsertSetting));
  for (const DefaultSetting& setting : default_settings) {
    QS_TRY(insert_setting.bind_all(setting.key, setting.value, now));
    QS_TRY(insert_setting.execute());
    insert_setting.reset();
  }
  QS_TRY(write_missing_system_rows(conn, now, administrator));
  QS_TRY(insert_builtin_categories_and_services(conn, now));
  for (const DefaultTimeSlot& slot : kDefaultTimeSlots) QS_TRY(insert_time_slot(conn, slot));
  for (const std::string_view name : kExpenseCategories) {
    QS_TRY(execute(conn, "INSERT INTO expense_categories (name) VALUES (?)", name));
  }
  QS_TRY(seed_catalogue(conn));
  QS_TRY(apply_catalogue_corrections(conn));
  QS_TRY(record_schema_version(conn));
  return tx.commit();
}

// Whether a start on an existing file has anything to write. A file with
// every schema step and every starting row gets no write at all, not even a
// transaction, so that a start works on a full disk (SQLite cannot begin a
// write without room for its journal) and on a connection that can only
// read.
bool upgrade_needed(const Connection& conn, int64_t version, Administrator administrator) {
  return version < kSchemaVersion || time_slots_empty(conn) ||
         !missing_restored_settings(conn).empty() || system_rows_missing(conn, administrator) ||
         catalogue_seed_needed(conn) || catalogue_corrections_needed(conn);
}

// One long piece of work of the schema steps a file lacks. The index builds
// run on their own; the figure counts and the search fill run in the
// transaction that records the step, so a start never sees triggers without
// their figures, nor a trigger of an older build.
struct LongPiece {
  bool in_transaction;
  std::function<Status(Connection&)> run;
};

// The long pieces for a file at schema step `version`, in the order they run.
std::vector<LongPiece> long_pieces(int64_t version) {
  std::vector<LongPiece> pieces;
  if (version < kSchemaVersion) {
    pieces.push_back(
        {false, [version](Connection& c) { return create_added_indexes(c, version); }});
  }
  // Steps 6, 7, 9, 10 and 13: the figures and their triggers, counted once.
  if (version < 13) pieces.push_back({true, install_maintained_figures});
  // Steps 8 and 9 fill the search indexes the same way.
  if (version < 9) {
    pieces.push_back({true, [version](Connection& c) -> Status {
                        QS_TRY(create_order_search_index(c));
                        if (version < 8) QS_TRY(rebuild_order_search_index(c));
                        QS_TRY(rebuild_search_index(c, SearchedText::kCustomerNames));
                        return rebuild_search_index(c, SearchedText::kPaymentReferences);
                      }});
    // Step 9 also counts the changes of the accounts' rights.
    pieces.push_back({true, install_account_change_counter});
  }
  return pieces;
}

// Runs the pieces of one kind (in the transaction or not) and reports each.
class PieceRunner {
 public:
  PieceRunner(std::vector<LongPiece> pieces, const UpgradeProgress& progress)
      : pieces_(std::move(pieces)), progress_(progress) {
    report();
  }
  Status run(Connection& conn, bool in_transaction) {
    for (const LongPiece& piece : pieces_) {
      if (piece.in_transaction != in_transaction) continue;
      QS_TRY(piece.run(conn));
      ++done_;
      report();
    }
    return Status::Ok();
  }

 private:
  void report() const {
    if (progress_ && !pieces_.empty()) progress_(done_, static_cast<int>(pieces_.size()));
  }
  std::vector<LongPiece> pieces_;
  const UpgradeProgress& progress_;
  int done_ = 0;
};

Status upgrade(Connection& conn, const UpgradeProgress& progress, Administrator administrator) {
  QS_ASSIGN_OR_RETURN(const int64_t version, query_int(conn, "PRAGMA user_version"));
  if (!upgrade_needed(conn, version, administrator)) {
    // Its values alone, which any hand may have changed since the last
    // start: a deferred transaction writes only where something is mended,
    // so a shop already in the rules starts on a full disk and on a
    // connection that can only read.
    QS_ASSIGN_OR_RETURN(auto tx, Transaction::begin(conn, Transaction::Mode::kDeferred));
    QS_TRY(mend_stored_values(conn, format_rfc3339_utc(now_utc())));
    return tx.commit();
  }
  PieceRunner pieces(long_pieces(version), progress);
  if (version < 1) QS_TRY(create_missing_catalogue_tables(conn));
  if (time_slots_empty(conn)) {
    // A slot that cannot be written is left out; the shop can add it later.
    for (const DefaultTimeSlot& slot : kDefaultTimeSlots) (void)insert_time_slot(conn, slot);
  }
  if (version < 1) QS_TRY(create_missing_order_tables(conn));
  // Step 4 widens idx_orders_outstanding: the old one goes, and the original
  // indexes (step 1) with the widened one (steps 3 and 4) are made where
  // missing, then the indexes added by the later steps.
  if (version == 3) QS_TRY(execute_sql(conn, "DROP INDEX IF EXISTS idx_orders_outstanding"));
  if (version < 4) QS_TRY(create_missing_indexes(conn));
  QS_TRY(pieces.run(conn, false));
  if (version < 1) add_pickup_delivery_columns(conn);
  if (version < 2) add_order_columns(conn);

  const std::string now = format_rfc3339_utc(now_utc());
  for (const DefaultSetting* setting : missing_restored_settings(conn)) {
    QS_TRY(execute(conn, kInsertSetting, setting->key, setting->value, now));
  }

  // The catalogue rewrites an item together with its prices, and corrects
  // about 140 rows at every start: one commit instead of one per row.
  // The figures and indexes come first, so that the rows written after them
  // move them through their own triggers, and no trigger of this build meets
  // a table the file does not have yet.
  QS_ASSIGN_OR_RETURN(auto tx, Transaction::begin(conn, Transaction::Mode::kImmediate));
  QS_TRY(pieces.run(conn, true));
  // Before the system rows: an account made inactive here is still one of
  // the shop's own, and no built-in administrator is written beside it.
  QS_TRY(mend_stored_values(conn, now));
  QS_TRY(write_missing_system_rows(conn, now, administrator));
  QS_TRY(seed_catalogue(conn));
  QS_TRY(apply_catalogue_corrections(conn));
  if (version < kSchemaVersion) QS_TRY(record_schema_version(conn));
  return tx.commit();
}

Status set_up(Connection& conn, const UpgradeProgress& progress, Administrator administrator,
              Checks checks) {
  assert(!conn.in_transaction() && "runs its own transactions");
  use_wal_journal(conn);
  if (!has_settings_table(conn)) {
    QS_TRY(create_fresh(conn, administrator));
  } else {
    // Soundness first: no step writes into a damaged file. The values
    // after the set-up, which brings them into the rules where it can.
    auto upgraded = [&] { return upgrade(conn, progress, administrator); };
    QS_TRY(checks == Checks::kAtTheStart ? check_shop_around(conn, upgraded) : upgraded());
  }
  // Statistics speed queries up; a start that cannot write them (a full
  // disk) still opens the shop.
  (void)refresh_statistics(conn);
  return Status::Ok();
}

}  // namespace

Status init_database(Connection& conn, const UpgradeProgress& progress) {
  return set_up(conn, progress, Administrator::kWriteWhereNoAccount, Checks::kAtTheStart);
}

Status init_restored_database(Connection& conn) {
  return set_up(conn, {}, Administrator::kNever, Checks::kByTheCaller);
}

}  // namespace qs::db
