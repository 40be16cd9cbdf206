#include "backup/restored_copy.h"

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_archive.h"
#include "backup/check_constraints.h"
#include "backup/column_values.h"
#include "backup/restore_checks.h"
#include "backup/schema_objects.h"
#include "backup/temp_file.h"
#include "core/stored_values.h"
#include "core/utf8.h"
#include "db/amount_sums.h"
#include "db/database.h"
#include "db/derived_tables.h"
#include "db/init_database.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "db/schema.h"
#include "db/settings.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

// Where SQLite cannot read the copy before the set-up runs, the file is
// damaged (cut short, overwritten).
Error damaged(const Error& error) {
  return Error{std::string(kDamagedDatabasePrefix) + error.text};
}

using Objects = SchemaObjects;

// The object named as the owner reads it: a name that is not plain text, or
// is long, is left out rather than shown garbled.
std::string describe(const std::string& type, const std::string& name) {
  const auto quoted = shown_quoted(name);
  return (type == "index" ? "an " : "a ") + type + (quoted ? " " + *quoted : "") +
         " that this program does not define. Choose a backup made by this program. Nothing "
         "was restored.";
}

// A virtual table's text names the module that answers for it and that
// module's arguments (where an index reads its rows from, for one), so it is
// held to the program's own text as code is.
bool is_virtual_table(const std::string& type, const std::optional<std::string>& sql) {
  return type == "table" && sql && sql->starts_with("CREATE VIRTUAL TABLE");
}

// An object that an earlier build of this program made and the set-up of
// a later one drops.
bool is_retired(const std::string& name) {
  const auto retired = db::retired_order_search_objects();
  return std::find(retired.begin(), retired.end(), name) != retired.end();
}

// Every object of `copy` must be one of the program's, and a trigger, view or
// virtual table must be the program's own text: any of them could change
// what every later order writes or finds. Before the set-up
// (`before_set_up`) only the names of triggers, views and virtual tables are
// looked at, and those an earlier build made are accepted: an older copy's
// objects and the program's own earlier texts are the set-up's to bring up
// to date or drop.
Status check_no_foreign_objects(const Objects& copy, const Objects& program, bool before_set_up) {
  for (const auto& [key, sql] : copy) {
    const auto& [type, name] = key;
    const bool code = type == "trigger" || type == "view" || is_virtual_table(type, sql);
    if (before_set_up && (!code || is_retired(name))) continue;
    const auto own = program.find(key);
    if (own == program.end() || (code && !before_set_up && own->second != sql)) {
      return Error{std::string(kForeignObjectPrefix) + describe(type, name)};
    }
  }
  return Status::Ok();
}

// A copy made by a newer program has schema steps this one does not know.
Status check_not_newer(const db::Connection& conn) {
  const Result<int64_t> version = db::query_int(conn, "PRAGMA user_version");
  if (!version.ok()) return damaged(version.error());
  if (*version > db::kSchemaVersion) return Error{kNewerProgramText};
  return Status::Ok();
}

// Every table of today's schema whose rows a restore takes from the copy is
// in it with every column. Indexes, triggers and derived tables are the
// program's own in the rebuilt database whatever the copy holds.
Status check_whole(const db::Connection& copy, const Objects& copy_objects,
                   const db::Connection& program, const Objects& program_objects) {
  const std::vector<std::string> derived = db::derived_table_names();
  for (const auto& [key, sql] : program_objects) {
    const auto& [type, name] = key;
    if (type != "table" || std::find(derived.begin(), derived.end(), name) != derived.end()) {
      continue;
    }
    if (!copy_objects.contains(key)) {
      return Error{std::string(kNotCurrentShopPrefix) + type + " " + name + " is missing."};
    }
    QS_ASSIGN_OR_RETURN(const auto wanted, db::column_names(program, name));
    QS_ASSIGN_OR_RETURN(const auto present, db::column_names(copy, name));
    for (const std::string& column : wanted) {
      if (std::find(present.begin(), present.end(), column) == present.end()) {
        return Error{std::string(kNotCurrentShopPrefix) + "no such column: " + name + "." + column};
      }
    }
  }
  return Status::Ok();
}

Status check_sound(const db::Connection& conn) {
  auto verdict = db::query_text(conn, "PRAGMA quick_check");
  if (!verdict.ok()) {
    if (sqlite3_errcode(conn.handle()) == SQLITE_NOTADB) return Error{kNotBackupText};
    return damaged(verdict.error());
  }
  if (*verdict == "ok") return Status::Ok();
  const Error damaged_text{std::string(kDamagedDatabasePrefix) + *verdict};
  const std::string table = table_failing_check(*verdict);
  return table.empty() ? damaged_text : check_refusal(conn, "main", table, *verdict, damaged_text);
}

Status check_shop_tables(const db::Connection& conn) {
  const Result<int64_t> found =
      db::query_int(conn,
                    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                    "('settings', 'users', 'customers', 'orders')");
  if (!found.ok()) return damaged(found.error());
  if (*found != 4) return Error{kNotShopDatabaseText};
  return Status::Ok();
}

// SQLite takes an empty file for an empty database; anything else must
// begin with its header. Checked before SQLite opens the file, whose
// "file is not a database" tells an owner nothing.
// Read through the made file's checked open (temp_file.h), which refuses
// anything else put at its name.
Result<bool> looks_like_database(const fs::path& path) {
  QS_ASSIGN_OR_RETURN(const RegularFile file, open_made_file(path));
  QS_ASSIGN_OR_RETURN(const std::string head, read_file_start(file, kDatabaseMagic.size()));
  return head.empty() || head == kDatabaseMagic;
}

// Before the set-up, which counts an older copy's figures, and before any
// figure is counted from the rows: a table whose sums could leave 64 bits
// is refused at once, naming the table.
Status check_sums(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(const auto beyond, db::amount_sum_beyond_bound(conn));
  if (!beyond) return Status::Ok();
  return refused_row(beyond->table, sum_beyond_bound(beyond->sum));
}

}  // namespace

Status prepare_restored_copy(const fs::path& copy) {
  QS_ASSIGN_OR_RETURN(const bool database, looks_like_database(copy));
  if (!database) return Error{kNotBackupText};
  auto opened = open_made_database(copy);
  if (!opened.ok()) return damaged(opened.error());
  db::Connection& conn = *opened;
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // quick_check, the longest of the checks before the set-up, on a
  // connection of its own beside the others, which only read too; its
  // verdict comes first, then theirs in their order. One that may write, so
  // that its rows are held to their CHECK constraints too (temp_file.h).
  auto sound = std::async(std::launch::async, [&copy]() -> Status {
    auto reader = open_checking_reader(copy, Access::kReadWrite);
    if (!reader.ok()) return damaged(reader.error());
    return check_sound(*reader);
  });
  std::optional<db::Connection> program;
  Objects program_objects;
  const Status checked = [&]() -> Status {
    QS_TRY(check_shop_tables(conn));
    QS_TRY(check_not_newer(conn));
    QS_ASSIGN_OR_RETURN(auto made, program_schema());
    program = std::move(made);
    QS_ASSIGN_OR_RETURN(program_objects, schema_objects(*program));
    {
      // Before the set-up writes to the copy, so that no foreign trigger
      // runs.
      const Result<Objects> before = schema_objects(conn);
      if (!before.ok()) return damaged(before.error());
      QS_TRY(check_no_foreign_objects(*before, program_objects, true));
    }
    // Before the set-up too, which never writes an account into a copy and
    // brings its roles and the accounts nobody can sign in with into the
    // rules, as the start of a shop does: then the shop's own accounts must
    // let someone sign in.
    QS_TRY(check_accounts(conn, *program));
    return check_sums(conn);
  }();
  QS_TRY(sound.get());
  QS_TRY(checked);
  // A scratch file, deleted when the restore or backup fails or is killed:
  // nothing of it needs to survive a power cut, and a flush of the whole
  // copy when the set-up moves it to WAL took up to half a second. Only a
  // speed: a failure here is left to the steps that read the file.
  (void)db::execute_sql(conn, "PRAGMA synchronous = OFF");
  if (const Status upgraded = db::init_restored_database(conn); !upgraded.ok()) {
    return Error{std::string(kNotCurrentShopPrefix) + upgraded.error().text};
  }
  QS_TRY(check_administrator(conn));
  QS_ASSIGN_OR_RETURN(const Objects after, schema_objects(conn));
  QS_TRY(check_no_foreign_objects(after, program_objects, false));
  QS_TRY(check_whole(conn, after, *program, program_objects));
  // The shop has an active administrator, so it is set up whatever its file
  // says: the first-run set-up, which the page offers before anyone signs
  // in, never runs over its accounts.
  if (db::get_setting(conn, "setup_complete") == "true") return Status::Ok();
  return db::update_setting(conn, "setup_complete", "true");
}

}  // namespace qs::backup
