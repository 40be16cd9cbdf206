// What a restore makes live is the program's own schema whatever the file
// declared: its rows go into a database the program built, its constraints
// judge them, and the derived tables are counted again from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backup/rebuilt_database.h"
#include "backup/restore.h"
#include "backup/restored_copy.h"
#include "backup/schema_objects.h"
#include "core/password.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "db/sequences.h"
#include "restore_fixture.h"
#include "support/doors.h"
#include "support/row_time.h"
#include "users/first_run.h"
#include "users/login.h"

namespace qs::backup {
namespace {

using testing::kOrderColumns;
using testing::kRowTime;
using testing::order_values;
using testing::read_bytes;
using testing::Refusal;
using testing::RestoreTest;

// A table's constraints dropped: its rows kept in a table of the same name
// and columns, without a key, a UNIQUE, a CHECK or a reference.
std::string loosened(const std::string& table) {
  return "PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON; CREATE TABLE loose AS "
         "SELECT * FROM " +
         table + "; DROP TABLE " + table + "; ALTER TABLE loose RENAME TO " + table + ";";
}

// A schema object's text changed in place, as a hex editor would.
std::string rewritten(const std::string& name, const std::string& from, const std::string& to) {
  return "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '" + from +
         "', '" + to + "') WHERE name = '" + name + "'; PRAGMA writable_schema = OFF;";
}

class RestoredRowsTest : public RestoreTest {
 protected:
  // A copy of the live shop holding one order, changed by `sql`.
  std::string shop_with(const std::string& name, const std::string& sql) {
    const std::string path = copy_of_live(name);
    script(path, "INSERT OR IGNORE INTO orders (" + std::string(kOrderColumns) + ") VALUES (" +
                     order_values("ORD-1") + "); " + sql);
    return path;
  }

  // Runs every statement of `sql` on the database at `path`.
  void script(const std::string& path, const std::string& sql) {
    auto conn = db::Connection::open(path);
    ASSERT_TRUE(conn.ok());
    char* error = nullptr;
    const int rc = sqlite3_exec(conn->handle(), sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
  }

  // The live database has exactly the objects, and object texts, of a
  // fresh database of today's schema.
  void expect_program_schema(const std::string& name) {
    auto live = db::Connection::open(db_path());
    auto program = program_schema();
    ASSERT_TRUE(program.ok());
    EXPECT_TRUE(schema_objects(*live).value() == schema_objects(*program).value()) << name;
    EXPECT_EQ(db::query_text(*live, "PRAGMA integrity_check").value(), "ok") << name;
    EXPECT_EQ(db::query_text(*live, "PRAGMA encoding").value(), "UTF-8") << name;
    EXPECT_TRUE(db::figures_differing_from_recount(*live).value().empty()) << name;
    EXPECT_EQ(db::order_search_index_differences(*live).value(), 0) << name;
  }
};

// Each file is accepted; what it declared of its own is gone, and the
// writes it would have broken work.
TEST_F(RestoredRowsTest, FilesWithTheirOwnSchemaRestoreUnderTheProgramsSchema) {
  struct Case {
    const char* name;
    std::string change;  // applied to a copy of the shop with one order
    std::string then;    // a write on the live database that must succeed
    std::string check;   // answers 1 on the live database
  } cases[] = {
      {"orders-check", rewritten("orders", "AUTOINCREMENT,", "AUTOINCREMENT CHECK(id <= 300),"),
       "INSERT INTO orders (id, " + std::string(kOrderColumns) + ") VALUES (301, " +
           order_values("ORD-301") + ")",
       "SELECT count(*) FROM orders WHERE id = 301"},
      {"unique-status-index",
       "DELETE FROM orders WHERE id != 1; DROP INDEX idx_orders_status; CREATE UNIQUE INDEX "
       "idx_orders_status ON orders(status)",
       "INSERT INTO orders (" + std::string(kOrderColumns) + ") VALUES (" + order_values("ORD-2") +
           ")",
       "SELECT count(*) = 2 FROM orders WHERE status = 'READY'"},
      {"hidden-items-default",
       rewritten("items", "is_active INTEGER DEFAULT 1", "is_active INTEGER DEFAULT 0"),
       "INSERT INTO items (item_code, name, created_at, updated_at) VALUES ('NEW-1', 'New', " +
           kRowTime + ", " + kRowTime + ")",
       "SELECT is_active FROM items WHERE item_code = 'NEW-1'"},
      // The two indexes' texts swapped: each holds the other's entries, which
      // quick_check does not compare with the table.
      {"damaged-index",
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = CASE name WHEN "
       "'idx_items_name' THEN replace(sql, '(name)', '(is_active)') ELSE replace(sql, "
       "'(is_active)', '(name)') END WHERE name IN ('idx_items_name', 'idx_items_active'); "
       "PRAGMA writable_schema = OFF;",
       "",
       "SELECT count(*) >= 1 FROM items INDEXED BY idx_items_name WHERE name = (SELECT name "
       "FROM items NOT INDEXED ORDER BY id LIMIT 1)"},
      {"figures-off", "UPDATE order_status_figures SET orders_count = orders_count + 777", "",
       "SELECT orders_count < 777 FROM order_status_figures WHERE status = 'READY'"},
      {"emptied-search-index", "DELETE FROM order_number_trigrams", "",
       "SELECT count(*) > 0 FROM order_number_trigrams"},
      {"search-index-rows-changed",
       "UPDATE order_number_trigrams SET trigram = 'zzz' WHERE trigram = 'ord'", "",
       "SELECT count(*) = 0 FROM order_number_trigrams WHERE trigram = 'zzz'"},
      {"step-8-table-missing",
       "DROP TRIGGER order_number_trigrams_insert; DROP TRIGGER order_number_trigrams_delete; "
       "DROP TRIGGER order_number_trigrams_update; DROP TABLE order_number_trigrams",
       "", "SELECT count(*) > 0 FROM order_number_trigrams"},
  };
  for (const Case& c : cases) {
    const std::string path = shop_with(std::string(c.name) + ".db", c.change);
    const Status restored = restore_from_file_path(db_path(), path);
    ASSERT_TRUE(restored.ok()) << c.name << ": " << restored.error().text;
    expect_program_schema(c.name);
    if (!c.then.empty()) script(db_path(), c.then);
    auto live = db::Connection::open(db_path());
    EXPECT_EQ(testing::query_count(*live, c.check), 1) << c.name;
  }
}

// Files whose every schema text is the program's own (so no copy of their
// rows is needed) but whose rows break its constraints, or whose index
// disagrees with its table: each was written while a text was changed, then
// the text was put back, as a hex editor would. Each is found, and the file
// is restored or refused as one with a schema of its own is.
TEST_F(RestoredRowsTest, FilesWithTheProgramsOwnSchemaAreHeldToItsConstraints) {
  const std::string put_back = "PRAGMA writable_schema = ON; ";
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // each on a connection of its own, after the order
    std::string refused;             // the refusal text (a prefix with "*"), or "" if accepted
    std::string check;               // answers 1 on the live database once accepted
  } cases[] = {
      {"swapped-index-pages",
       {"CREATE TEMP TABLE roots AS SELECT name, rootpage FROM sqlite_schema WHERE name IN "
        "('idx_items_name', 'idx_items_active'); PRAGMA writable_schema = ON; UPDATE "
        "sqlite_master SET rootpage = (SELECT r.rootpage FROM roots AS r WHERE r.name != "
        "sqlite_master.name) WHERE name IN ('idx_items_name', 'idx_items_active'); PRAGMA "
        "writable_schema = OFF;"},
       "",
       "SELECT count(*) >= 1 FROM items INDEXED BY idx_items_name WHERE name = (SELECT name "
       "FROM items NOT INDEXED ORDER BY id LIMIT 1)"},
      {"text-in-a-number-column",
       {rewritten("orders", "grand_total INTEGER NOT NULL", "grand_total TEXT NOT NULL"),
        "UPDATE orders SET grand_total = '900'",
        rewritten("orders", "grand_total TEXT NOT NULL", "grand_total INTEGER NOT NULL")},
       std::string(kDamagedDatabasePrefix) + "TEXT value in orders.grand_total",
       ""},
      {"negative-payment-behind-the-check",
       {rewritten("payments", "CHECK(amount > 0)", "CHECK(amount > -1000)"),
        "INSERT INTO payments (id, order_id, customer_id, payment_date, payment_timestamp, "
        "amount, payment_method, created_at) VALUES (1, 1, 1, '2026-01-02', " +
            kRowTime + ", -500, 'CASH', " + kRowTime + ")",
        rewritten("payments", "CHECK(amount > -1000)", "CHECK(amount > 0)")},
       std::string(kRefusedRowPrefix) +
           "table \"payments\", column \"amount\": -500 breaks its rule \"amount > 0\"",
       ""},
      {"duplicate-number-behind-the-unique",
       {rewritten("orders", "order_number TEXT UNIQUE NOT NULL", "order_number TEXT NOT NULL") +
            put_back +
            "UPDATE sqlite_schema SET sql = 'CREATE INDEX sqlite_autoindex_orders_1 ON "
            "orders(order_number)' WHERE name = 'sqlite_autoindex_orders_1'; PRAGMA "
            "writable_schema = OFF;",
        "INSERT INTO orders (id, " + std::string(kOrderColumns) + ") VALUES (2, " +
            order_values("ORD-1") + ")",
        rewritten("orders", "order_number TEXT NOT NULL", "order_number TEXT UNIQUE NOT NULL") +
            put_back +
            "UPDATE sqlite_schema SET sql = NULL WHERE name = 'sqlite_autoindex_orders_1'; "
            "PRAGMA writable_schema = OFF;"},
       std::string(kRefusedRowPrefix) +
           "table \"orders\": UNIQUE constraint failed: orders.order_number",
       ""},
      // The figures are kept only where each equals its count and passes
      // integrity_check: else every figure is counted again.
      {"swapped-figure-index-pages",
       {"CREATE TEMP TABLE roots AS SELECT name, rootpage FROM sqlite_schema WHERE name IN "
        "('idx_owing_name_asc', 'idx_owing_opening_asc'); PRAGMA writable_schema = ON; UPDATE "
        "sqlite_master SET rootpage = (SELECT r.rootpage FROM roots AS r WHERE r.name != "
        "sqlite_master.name) WHERE name IN ('idx_owing_name_asc', 'idx_owing_opening_asc'); "
        "PRAGMA writable_schema = OFF;"},
       "",
       "SELECT count(*) = 1 FROM customer_balances INDEXED BY idx_owing_opening_asc WHERE "
       "opening_cents > 0 OR order_cents > 0"},
      {"figure-date-changed",
       {"UPDATE customer_order_figures SET last_order_date = '1999-01-01'"},
       "",
       "SELECT last_order_date = '2026-01-02' FROM customer_order_figures WHERE customer_id = 1"},
      {"figure-row-added",
       {"INSERT INTO order_status_figures VALUES ('NOPE', 1, 5, 5)"},
       "",
       "SELECT count(*) = 0 FROM order_status_figures WHERE status = 'NOPE'"},
      {"summed-figure-added",
       {"INSERT INTO item_sales_totals VALUES ('Shirt', 'Wash', 1, 1, 100)"},
       "",
       "SELECT count(*) = 0 FROM item_sales_totals"},
      // The planner's statistics and the counters come from the program,
      // not from the file.
      {"own-statistics-and-counters",
       {"ANALYZE; DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 VALUES ('orders', "
        "'idx_orders_number', '1000000 1000000'); INSERT INTO sqlite_sequence VALUES "
        "('no_such_table', 5)"},
       "",
       "SELECT (SELECT count(*) FROM sqlite_stat1 WHERE stat = '1000000 1000000') + (SELECT "
       "count(*) FROM sqlite_sequence WHERE name = 'no_such_table') = 0"},
  };
  auto program = program_schema();
  ASSERT_TRUE(program.ok());
  std::vector<Refusal> refusals;
  std::vector<std::pair<const Case*, std::string>> accepted;
  for (const Case& c : cases) {
    const std::string path = shop_with(std::string(c.name) + ".db", "");
    for (const std::string& step : c.steps) script(path, step);
    auto file = db::Connection::open(path);
    ASSERT_TRUE(schema_objects(*file).value() == schema_objects(*program).value()) << c.name;
    if (c.refused.empty()) {
      accepted.emplace_back(&c, path);
    } else {
      refusals.push_back({c.name, read_bytes(path), c.refused});
    }
  }
  // Refusals first: an accepted restore saves the live database's backup.
  expect_refused(refusals);
  for (const auto& [c, path] : accepted) {
    const Status restored = restore_from_file_path(db_path(), path);
    ASSERT_TRUE(restored.ok()) << c->name << ": " << restored.error().text;
    expect_program_schema(c->name);
    auto live = db::Connection::open(db_path());
    EXPECT_EQ(testing::query_count(*live, c->check), 1) << c->name;
  }
}

// Counters behind the numbers and ids in use are raised to them on both
// restore paths, so the next order and customer get numbers of their own.
TEST_F(RestoredRowsTest, CountersBehindTheRowsInUseAreRaisedOnBothPaths) {
  for (const std::string way : {"in-place", "rebuilt"}) {
    const std::string path = shop_with(
        way + ".db",
        "INSERT OR IGNORE INTO orders (" + std::string(kOrderColumns) + ") VALUES (" +
            order_values("ORD-000007") +
            "); INSERT OR IGNORE INTO customers (customer_code, name, mobile, created_at, "
            "updated_at) VALUES ('CUST-000012', 'Ann', '0501', " +
            kRowTime + ", " + kRowTime +
            "); UPDATE number_sequences SET current_value = 0; UPDATE sqlite_sequence SET seq = 0" +
            (way == "rebuilt" ? "; PRAGMA application_id = 7" : ""));
    const Status restored = restore_from_file_path(db_path(), path);
    ASSERT_TRUE(restored.ok()) << way << ": " << restored.error().text;
    auto live = db::Connection::open(db_path());
    ASSERT_TRUE(live.ok());
    EXPECT_EQ(testing::query_count(*live,
                                   "SELECT count(*) FROM sqlite_sequence AS s WHERE name IN "
                                   "('orders', 'customers') AND seq >= (SELECT max(id) FROM "
                                   "orders) AND seq >= (SELECT max(id) FROM customers)"),
              2)
        << way;
    auto tx = db::Transaction::begin(*live);
    ASSERT_TRUE(tx.ok());
    EXPECT_EQ(db::next_sequence_number(*live, "ORDER").value(), "ORD-000008") << way;
    EXPECT_EQ(db::next_sequence_number(*live, "CUSTOMER").value(), "CUST-000013") << way;
  }
}

// A restored shop whose only administrator is its owner's own account keeps
// exactly its accounts at the next start, and the owner still signs in.
TEST_F(RestoredRowsTest, TheNextStartAddsNoAccountToARestoredShop) {
  const std::string hash = hash_password("owner's own").value();
  for (const std::string way : {"in-place", "rebuilt"}) {
    const std::string path =
        shop_with(way + "-owner.db",
                  "UPDATE users SET username = 'owner', is_system = 0, password_hash = '" + hash +
                      "'" + (way == "rebuilt" ? "; PRAGMA application_id = 7" : ""));
    const Status restored = restore_from_file_path(db_path(), path);
    ASSERT_TRUE(restored.ok()) << way << ": " << restored.error().text;
    auto started = db::Connection::open(db_path());
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(db::init_database(*started).ok()) << way;
    EXPECT_EQ(testing::query_count(*started, "SELECT count(*) FROM users"), 1) << way;
    const auto signed_in = users::login(*started, "owner", "owner's own");
    EXPECT_TRUE(signed_in.ok()) << way << ": " << signed_in.error().text;
  }
}

// A restored shop has an active administrator (or it would be refused), so
// it is set up whatever its file says: the set-up, which runs before anyone
// signs in, can never replace its administrator's password.
TEST_F(RestoredRowsTest, ARestoredShopIsSetUpWhateverItsFileSays) {
  const std::string hash = hash_password("owner's own").value();
  for (const std::string setting :
       {"UPDATE settings SET value = 'false' WHERE key = 'setup_complete'",
        "UPDATE settings SET value = NULL WHERE key = 'setup_complete'",
        "DELETE FROM settings WHERE key = 'setup_complete'"}) {
    for (const std::string way : {"in-place", "rebuilt"}) {
      SCOPED_TRACE(setting + " " + way);
      const std::string path = shop_with(
          way + "-set-up.db", setting + "; UPDATE users SET password_hash = '" + hash + "'" +
                                  (way == "rebuilt" ? "; PRAGMA application_id = 7" : ""));
      const Status restored = restore_from_file_path(db_path(), path);
      ASSERT_TRUE(restored.ok()) << restored.error().text;
      auto live = db::Connection::open(db_path());
      ASSERT_TRUE(live.ok());
      EXPECT_EQ(users::is_first_run(*live).value(), false);
      const Status set_up = users::complete_setup(*live, {}, "Mallory", "taken");
      ASSERT_FALSE(set_up.ok());
      EXPECT_EQ(set_up.error().text, users::kSetupAlreadyCompleteText);
      EXPECT_TRUE(users::login(*live, "admin", "owner's own").ok());
    }
  }
}

// One rule decides a role for the restore, sign-in and the network door: a
// case or space variant of a role's name is that role and is stored by its
// name; an account with any other text (a letter beyond ASCII among them)
// is kept with it, active, and signs in with none of the rights a role
// gives, as a shop's start does. An account "keeper" keeps the file
// administrable.
TEST_F(RestoredRowsTest, EachSpellingOfARoleIsOneRoleForTheRestoreSignInAndTheDoor) {
  const std::string hash = hash_password("owner's own").value();
  const struct {
    const char* spelling;
    const char* role;  // as stored and signed in; nullptr: kept as spelled, of no role
  } cases[] = {
      {"ADMIN", "ADMIN"},      {"admin", "ADMIN"},         {"Admin", "ADMIN"},
      {" admin ", "ADMIN"},    {"\tADMIN", "ADMIN"},       {"cashier", "CASHIER"},
      {"Manager ", "MANAGER"}, {"driver", "DRIVER"},       {"adm\u0131n", nullptr},
      {"ADM\u0130N", nullptr}, {"\uff21DMIN", nullptr},    {"\u00a0ADMIN", nullptr},
      {"AD MIN", nullptr},     {"ADMINISTRATOR", nullptr}, {"", nullptr},
  };
  const std::string keeper =
      "INSERT INTO users (name, username, "
      "password_hash, role, is_active, created_at, "
      "updated_at) SELECT 'Keeper', 'keeper', password_hash, 'ADMIN', 1, " +
      kRowTime + ", " + kRowTime + " FROM users WHERE id = 1; ";
  // Every file is made before any restore.
  std::vector<std::pair<std::string, decltype(&cases[0])>> files;
  for (const auto& c : cases) {
    for (const std::string way : {"in-place", "rebuilt"}) {
      const std::string name = std::string("role-") + std::to_string(&c - cases) + "-" + way;
      const std::string path = shop_with(name + ".db", "");
      script(path, "UPDATE users SET password_hash = '" + hash + "', role = '" + c.spelling +
                       "'; " + keeper + (way == "rebuilt" ? "PRAGMA application_id = 7" : ""));
      files.emplace_back(path, &c);
    }
  }
  for (const auto& [path, c] : files) {
    SCOPED_TRACE(path);
    const Status restored = restore_from_file_path(db_path(), path);
    ASSERT_TRUE(restored.ok()) << restored.error().text;
    auto live = db::Connection::open(db_path());
    ASSERT_TRUE(live.ok());
    EXPECT_EQ(db::query_text(*live, "SELECT role FROM users WHERE id = 1").value(),
              c->role != nullptr ? c->role : c->spelling);
    EXPECT_EQ(db::query_int(*live, "SELECT is_active FROM users WHERE id = 1").value(), 1);
    const auto signed_in = users::login(*live, "admin", "owner's own");
    ASSERT_TRUE(signed_in.ok()) << signed_in.error().text;
    EXPECT_EQ(signed_in->role, c->role != nullptr ? c->role : c->spelling);
  }
  // The door reads a session's role by the same rule, whatever its spelling.
  const testing::Doors doors(db_path());
  for (const auto& c : cases) {
    const bool admin = c.role != nullptr && std::string(c.role) == "ADMIN";
    EXPECT_EQ(
        doors.net("list_users", testing::OrderedJson::object(), testing::signed_in(1, c.spelling))
            .status,
        admin ? 200 : 403)
        << c.spelling;
  }
}

TEST_F(RestoredRowsTest, RowsTheProgramsConstraintsRefuseRefuseTheRestoreNamingTheTable) {
  auto bytes_of = [&](const std::string& name, const std::string& sql) {
    return read_bytes(shop_with(name, sql));
  };
  const std::string refused = kRefusedRowPrefix;
  // A UTF-16 file cannot be attached to the UTF-8 file the restore builds.
  const auto encoded_as = [&](const char* name, const char* encoding) {
    const std::string path = (dir_.path() / name).string();
    {
      auto conn = db::Connection::open(path);
      EXPECT_TRUE(db::execute_sql(*conn, std::string("PRAGMA encoding = '") + encoding + "'").ok());
      EXPECT_TRUE(db::init_database(*conn).ok());
    }
    return read_bytes(path);
  };
  const std::string encoding_refused = ", and this program keeps a shop's text as UTF-8 only.";
  expect_refused({
      {"duplicate-number.db",
       bytes_of("duplicate-number.db", loosened("orders") + "INSERT INTO orders (id, " +
                                           kOrderColumns + ") VALUES (2, " + order_values("ORD-1") +
                                           ")"),
       refused + "table \"orders\": UNIQUE constraint failed: orders.order_number"},
      {"negative-payment.db",
       bytes_of("negative-payment.db",
                loosened("payments") +
                    "INSERT INTO payments (id, order_id, customer_id, payment_date, "
                    "payment_timestamp, amount, payment_method, created_at) VALUES (1, 1, 1, "
                    "'2026-01-02', " +
                    kRowTime + ", -500, 'CASH', " + kRowTime + ")"),
       refused + "table \"payments\", column \"amount\": -500 breaks its rule \"amount > 0\""},
      {"orphan-line.db",
       bytes_of("orphan-line.db",
                "PRAGMA foreign_keys = OFF; INSERT INTO order_items (order_id, item_name, "
                "service_name, quantity, unit_price, line_total, created_at) VALUES (999, "
                "'Shirt', 'Wash', 1, 100, 100, " +
                    kRowTime + ")"),
       refused + "table \"order_items\": a row refers to a missing row of \"orders\""},
      {"nobody-active.db", bytes_of("nobody-active.db", "UPDATE users SET is_active = 0"),
       kNoAdministratorText},
      {"no-administrator.db", bytes_of("no-administrator.db", "UPDATE users SET role = 'CASHIER'"),
       kNoAdministratorText},
      {"utf16le.db", encoded_as("utf16le.db", "UTF-16le"),
       std::string(kNotCurrentShopPrefix) + "its text is stored as UTF-16le" + encoding_refused},
      {"utf16be.db", encoded_as("utf16be.db", "UTF-16be"),
       std::string(kNotCurrentShopPrefix) + "its text is stored as UTF-16be" + encoding_refused},
  });
}

}  // namespace
}  // namespace qs::backup
