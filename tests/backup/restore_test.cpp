/*
 * Restores sound, older, damaged and hostile files over a live shop database and checks what that
 * database holds afterwards. A source is usually taken from the live database with snapshot() or
 * copy_of_live(), altered through SQL on the copy or in its bytes, and handed to
 * restore_from_file_path, while restore_backup takes the name of a file in the backups folder.
 * Success is mostly shown by a marker row in expense_categories that is captured in the source,
 * deleted from the live database and then found again. Refusals are shown by the exact error text,
 * or its start, and by unchanged live bytes. The order of steps matters: a source must be captured
 * before the live database is changed, and the bytes to compare with after the test's last own
 * write.
 */
#include "backup/restore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "backup/backup_archive.h"
#include "backup/backup_create.h"
#include "backup/backup_list.h"
#include "backup/rebuilt_database.h"
#include "backup/sealed_payload.h"
#include "backup_fixture.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/query_value.h"
#include "orders/balances.h"
#include "orders/payments.h"
#include "restore_fixture.h"
#include "support/initialized_database.h"
#include "support/row_time.h"
#include "users/login.h"
#include "zip_fixture.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::database_content;
using testing::read_bytes;
using testing::Refusal;
using testing::RestoreTest;
using testing::write_bytes;
using testing::ZipMethod;

// The two markers lie on either side of the backup, so a correct restore returns the first and
// loses the second. Comparing the whole content with at_backup also catches differences in tables
// the markers do not touch.
TEST_F(RestoreTest, NewestBackupBringsBackItsContentAfterSavingTheLiveOne) {
  add_marker("kept");
  const std::string at_backup = database_content(db_path());
  const std::string name = backup_now(db_path(), std::nullopt).value();
  add_marker("added later");

  const Status restored = restore_backup(db_path(), name);
  ASSERT_TRUE(restored.ok()) << restored.error().text;
  EXPECT_TRUE(has_marker("kept"));
  EXPECT_FALSE(has_marker("added later"));
  EXPECT_TRUE(database_content(db_path()) == at_backup);

  // The live database was saved first: that archive holds the later row.
  const auto names = backup_folder_names();
  // One archive comes from backup_now and one from the restore itself. The assertion has to stop
  // the test on another count, because the next line indexes both names.
  ASSERT_EQ(names.size(), 2u) << "no temporary file is left";
  // No order of the folder listing is assumed: the saved archive is whichever name backup_now did
  // not return.
  const std::string saved = names[0] == name ? names[1] : names[0];
  const std::string unpacked = (dir_.path() / "saved.db").string();
  // The archive is unpacked into the test's folder and not into backups(), so the listing checked
  // above stays the work of the program alone.
  ASSERT_TRUE(unpack_backup_to_file((backups() / saved).string(), unpacked).ok());
  auto conn = db::Connection::open(unpacked);
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT count(*) FROM expense_categories WHERE name = "
                                 "'added later'"),
            1);
}

// The same snapshot is packed once per compression method, so a failure points at the unpacking of
// that method and not at the database inside.
TEST_F(RestoreTest, EveryReadableMethodRestores) {
  add_marker("in the archive");
  const std::string content = snapshot();
  const ZipMethod methods[] = {ZipMethod::kStored, ZipMethod::kDeflate, ZipMethod::kBzip2,
                               ZipMethod::kLzma,   ZipMethod::kXz,      ZipMethod::kZstd};
  for (ZipMethod method : methods) {
    SCOPED_TRACE(static_cast<int>(method));
    // Without this, the row brought back by the previous method would still be there and the next
    // one would pass without restoring it.
    exec("DELETE FROM expense_categories WHERE name = 'in the archive'");
    const fs::path zip = file("plain.zip", testing::make_zip(content, {.method = method}));
    const Status restored = restore_from_file_path(db_path(), zip.string());
    ASSERT_TRUE(restored.ok()) << restored.error().text;
    EXPECT_TRUE(has_marker("in the archive"));
  }
}

// A file is recognised by its content here: a ZIP may be called .bak, a sealed file may lack an
// extension, and a seal may hold a bare database instead of an archive. The name is not ignored
// altogether, since RefusedFilesLeaveTheLiveDatabaseByteIdentical expects a bare database called
// .zip to be refused as an invalid archive.
TEST_F(RestoreTest, SealedArchivesAndBareDatabasesOfAnyNameRestore) {
  add_marker("sealed");
  const std::string content = snapshot();
  const std::string zip = testing::make_zip(content);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"sealed.zip", encrypt_bytes(zip).value()},
      {"sealed-without-extension", encrypt_bytes(zip).value()},
      {"zip-signature.bak", zip},
      {"bare.db", content},
      {"bare.anything", content},
      {"sealed-bare.db", encrypt_bytes(content).value()},
  };
  for (const Case& c : cases) {
    // The marker goes before each case, so finding it afterwards can be credited to that case's
    // file and not to the one before.
    exec("DELETE FROM expense_categories WHERE name = 'sealed'");
    const Status restored = restore_from_file_path(db_path(), file(c.name, c.bytes).string());
    ASSERT_TRUE(restored.ok()) << c.name << ": " << restored.error().text;
    EXPECT_TRUE(has_marker("sealed")) << c.name;
  }
}

// Each source differs from a good one in a single respect, so its error text shows which check
// turned it away. The database and archives are made before expect_refused records the live bytes,
// and they stay out of the backups folder, which that helper requires to be empty.
TEST_F(RestoreTest, RefusedFilesLeaveTheLiveDatabaseByteIdentical) {
  const std::string content = snapshot();
  const std::string sealed = encrypt_bytes(testing::make_zip(content)).value();
  std::string flipped = sealed;
  // Flips one bit in the middle and keeps the length, so the header can still be read and the
  // authentication has to notice. The expected text is the same as for a file sealed on another
  // machine. The file cut to 30 bytes fails earlier, with the header's text.
  flipped[sealed.size() / 2] = static_cast<char>(flipped[sealed.size() / 2] ^ 0x10);
  std::string damaged_db = content;
  // Overwrites bytes 8192 to 12287, the third page when pages are 4096 bytes. The first page stays
  // whole, so the file still looks like a database and must be refused for its damage. The second
  // condition keeps the loop inside a shorter file.
  for (size_t i = 4096 * 2; i < 4096 * 3 && i < damaged_db.size(); ++i) damaged_db[i] = '\x5a';
  std::string foreign_db;
  {
    // A sound SQLite file without the shop's tables: it must be refused for what it holds, not for
    // damage.
    const std::string path = (dir_.path() / "foreign-source.db").string();
    exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)", path);
    foreign_db = read_bytes(path);
  }
  std::string from_other_machine;
  {
    auto other = testing::test_machine();
    other.machine_id = "ffffffffffffffffffffffffffffffff";
    // The other identity must be in force only while the file is sealed. Were this scope still
    // open during the restore, the restore would see the machine that sealed the file and could
    // open it.
    testing::FakeMachineIdentity machine(other);
    ScopedMachineIdentitySource use(machine);
    from_other_machine = encrypt_bytes(testing::make_zip(content)).value();
  }

  // The entry must be named exactly laundry.db: other capitals or a folder in front count as a
  // missing entry. An empty file gets the text for a database that is not a shop's, whereas
  // readable text gets the one for a file that is no backup.
  expect_refused({
      {"other-machine.zip", from_other_machine, kAuthErrorText},
      {"altered.zip", flipped, kAuthErrorText},
      {"short.zip", sealed.substr(0, 30), kHeaderErrorText},
      {"notes.txt", "Shopping list: soap, hangers, tags\n", kNotBackupText},
      {"bare-under-zip-name.zip", content, "Invalid backup archive format: *"},
      {"upper.zip", testing::make_zip(content, {.name = "LAUNDRY.DB"}), kEntryMissingText},
      {"folder.zip", testing::make_zip(content, {.name = "old/laundry.db"}), kEntryMissingText},
      {"crc.zip", testing::make_zip(content, {.corrupt_crc = true}),
       std::string(kDamagedArchivePrefix) + "*"},
      {"deflate64.zip", testing::make_zip(content, {.method = ZipMethod::kDeflate64}),
       kDeflate64Text},
      {"damaged.db", damaged_db, std::string(kDamagedDatabasePrefix) + "*"},
      {"foreign.db", foreign_db, kNotShopDatabaseText},
      {"empty.db", "", kNotShopDatabaseText},
  });
}

// Names that leave the folder, hold a separator or a drive prefix get the same text as a backup
// that is simply missing, so callers cannot tell these cases apart by the error.
TEST_F(RestoreTest, NamesThatAreNotPlainOrMissingAreRefused) {
  // With the folder present, a refusal cannot be explained by the folder itself being absent.
  fs::create_directories(backups());
  const std::string live = read_bytes(db_path());
  for (const char* name : {"", ".", "..", "../database/laundry.db", "a/b.zip", "a\\b.zip",
                           "C:backup.zip", "missing.zip"}) {
    const Status restored = restore_backup(db_path(), name);
    ASSERT_FALSE(restored.ok()) << name;
    EXPECT_EQ(restored.error().text, kBackupMissingText) << name;
  }
  // A file picked by its full path has its own text for being missing, different from that of a
  // named backup.
  const Status picked = restore_from_file_path(db_path(), (dir_.path() / "nothing.db").string());
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(picked.error().text, kSelectedMissingText);
  EXPECT_TRUE(read_bytes(db_path()) == live);
}

// Every reader of a backup opens it once, and that open tells a missing
// file (refused with the reader's own text) from a folder or a FIFO at its
// name (refused at once: a FIFO is never waited on for a writer). None of
// them makes the backups folder, exports anything or touches the live
// database.
TEST_F(RestoreTest, EveryReaderOfABackupTellsAMissingFileFromOneItCannotRead) {
  // Recorded once for all readers, since none of them may change the live files; the comparison at
  // the end covers the whole run.
  const std::string live = testing::live_files(db_path());
  const fs::path chosen = dir_.path() / "chosen";
  const fs::path exported = dir_.path() / "exported.zip";
  const struct {
    const char* name;
    fs::path folder;  // where the file it is given a name of stands
    std::function<Status(const std::string& name)> read;
    std::string missing;  // its text for a missing file
    std::string failed;   // what it puts before the reason it cannot read one
  } readers[] = {
      // First, while there is no backups folder yet.
      {"restore_from_file_path", chosen,
       [&](const std::string& name) {
         return restore_from_file_path(db_path(), (chosen / name).string());
       },
       kSelectedMissingText, "Failed to read backup file: "},
      {"restore_backup", backups(),
       [&](const std::string& name) { return restore_backup(db_path(), name); }, kBackupMissingText,
       "Failed to read backup file: "},
      {"export_backup_file", backups(),
       [&](const std::string& name) {
         return export_backup_file(db_path(), name, exported.string());
       },
       "Source backup file does not exist", ""},
  };
  const struct {
    const char* name;
    const char* reason;  // none: nothing stands there
  } files[] = {
      {"missing.zip", nullptr},
      {"folder.zip", "Is a directory"},
      {"fifo.zip", "Not a regular file"},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.name);
    // restore_backup and export_backup_file share the backups folder. The second of them must skip
    // this set-up, because mkfifo fails on a name that already exists.
    if (!fs::exists(r.folder / "folder.zip")) {
      fs::create_directories(r.folder / "folder.zip");
      ASSERT_EQ(::mkfifo((r.folder / "fifo.zip").c_str(), 0600), 0);
    }
    for (const auto& f : files) {
      SCOPED_TRACE(f.name);
      const Status read = r.read(f.name);
      ASSERT_FALSE(read.ok());
      // For fifo.zip, restore_backup must answer "Failed to read backup file: Not a regular file",
      // while export_backup_file, whose prefix is empty, answers "Not a regular file" alone. A
      // null reason selects the reader's text for a missing file.
      EXPECT_EQ(read.error().text, f.reason ? r.failed + f.reason : r.missing);
      // The backups folder is there only once this test has made it.
      EXPECT_EQ(fs::exists(backups()), r.folder == backups());
    }
  }
  EXPECT_FALSE(fs::exists(exported));
  EXPECT_TRUE(testing::live_files(db_path()) == live);
}

TEST_F(RestoreTest, FirstRestoreOfAnInstallationCreatesTheBackupsFolder) {
  add_marker("from elsewhere");
  const fs::path bare = file("shop.db", snapshot());
  // Deleted after the snapshot, so the marker can come back only from shop.db.
  exec("DELETE FROM expense_categories WHERE name = 'from elsewhere'");
  // Guards the premise: taking the snapshot must not have made the folder, or the test would not
  // cover a first restore.
  ASSERT_FALSE(fs::exists(backups()));
  ASSERT_TRUE(restore_from_file_path(db_path(), bare.string()).ok());
  EXPECT_TRUE(has_marker("from elsewhere"));
  EXPECT_EQ(backup_folder_names().size(), 1u);  // the live database saved before
}

TEST_F(RestoreTest, OlderSchemaReachesTodaysSchema) {
  const std::string older = copy_of_live("older.db");
  // Dropped from the copy alone, by giving exec its path; the live database keeps both. One table
  // and one index are removed, which is why the count after the restore must be 2.
  exec("DROP TABLE import_logs", older);
  exec("DROP INDEX idx_customers_name", older);
  // A backup from before the numbered schema steps.
  exec("PRAGMA user_version = 0", older);
  ASSERT_TRUE(restore_from_file_path(db_path(), older).ok());
  auto conn = db::Connection::open(db_path());
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT count(*) FROM sqlite_schema WHERE name IN "
                                 "('import_logs', 'idx_customers_name')"),
            2);
}

TEST_F(RestoreTest, CopyThatCannotBeBroughtUpToDateIsRefusedBeforeTheLiveOneIsTouched) {
  const std::string older = copy_of_live("older.db");
  // Tables and indexes share one set of names in SQLite, so the index has to go before a table can
  // take its name.
  exec("DROP INDEX idx_orders_active", older);
  // A table of the same name stands in the way of today's last schema step.
  exec("CREATE TABLE idx_orders_active (x)", older);
  // A lower step number makes the set-up run later steps on the copy, where creating the index
  // meets the table. The unchanged live file and the empty backups folder then show that the copy
  // is brought up to date before the live database is saved or replaced.
  exec("PRAGMA user_version = 4", older);
  const std::string live = read_bytes(db_path());
  const Status restored = restore_from_file_path(db_path(), older);
  ASSERT_FALSE(restored.ok());
  EXPECT_TRUE(restored.error().text.starts_with(kNotCurrentShopPrefix)) << restored.error().text;
  EXPECT_TRUE(read_bytes(db_path()) == live);
  EXPECT_TRUE(backup_folder_names().empty());
}

TEST_F(RestoreTest, LiveDatabaseThatCannotBeSavedIsNotReplaced) {
  // Taken first, because the snapshot is a VACUUM INTO of the live database and could not be made
  // once that file is junk.
  const fs::path bare = file("shop.db", snapshot());
  write_bytes(db_path(), std::string(8192, 'x'));  // the live file cannot be copied
  const std::string live = read_bytes(db_path());
  const Status restored = restore_from_file_path(db_path(), bare.string());
  ASSERT_FALSE(restored.ok());
  EXPECT_TRUE(restored.error().text.starts_with(
      "The current database could not be backed up, so nothing was restored: "))
      << restored.error().text;
  // Even a live file that is not a usable database must stay as it is: when no copy of it can be
  // saved, the restore may not replace it.
  EXPECT_TRUE(read_bytes(db_path()) == live);
}

TEST_F(RestoreTest, SourceAbove4GiBIsRefusedBeforeReading) {
  const fs::path huge = dir_.path() / "huge.zip";
  { std::ofstream(huge).put('\0'); }
  // 5 << 30 is 5368709120 bytes, above the limit of 4294967296. The 64-bit operand is needed
  // because the result does not fit in a 32-bit int. The file holds nothing recognisable, so the
  // text about its size shows that the size is judged before the content.
  fs::resize_file(huge, (uint64_t{5} << 30));  // sparse: nothing is written
  const Status restored = restore_from_file_path(db_path(), huge.string());
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().text,
            "The backup file is larger than 4 GiB and was not read. Nothing was restored.");
}

// A backup from before the maintained figures brings orders without them;
// the restore counts them from its rows before the shop reads them.
TEST_F(RestoreTest, OlderBackupGetsItsFiguresCountedFromItsOrders) {
  const std::string older = copy_of_live("older.db");
  // The sum is 92. The exact count proves that the name patterns still match what they should: an
  // object they missed would stay in the copy, which would then no longer stand for an older
  // backup. drop_objects sorts by type descending, so "trigger" comes before "table"; dropping a
  // table first would take its triggers along and make their own DROP fail.
  EXPECT_EQ(drop_objects(older,
                         "name LIKE 'figures_%' OR name IN ('customer_order_figures', "
                         "'order_status_figures', 'open_order_due_dates', 'item_sales_days', "
                         "'item_sales_totals', 'expense_totals', 'payment_day_totals', "
                         "'payment_method_totals', 'shop_counts', 'task_totals', "
                         "'payment_month_totals', 'order_month_figures', 'customer_balances', "
                         "'order_total_figures', 'amount_magnitudes')"),
            // and the sums of the amounts: a table, three triggers per
            // table that holds amounts, and their bound
            47u + 4 + 7 * 3 + 1 + 6 * 3 + 1);
  // Inserted once the triggers are gone, so nothing in the copy counts this order. It totals 900
  // with 100 paid, and it gets id 1 as the first order, which the item below refers to.
  exec("INSERT INTO orders (" + std::string(testing::kOrderColumns) + ") VALUES (" +
           testing::order_values("ORD-1") + ")",
       older);
  exec(
      "INSERT INTO order_items (order_id, item_name, service_name, quantity, unit_price, "
      "line_total, created_at) VALUES (1, 'Shirt', 'Wash', 2, 450, 900, " +
          testing::kRowTime + ")",
      older);
  // The step number has to match what was removed. With today's number the set-up would take the
  // copy for current and have no reason to create the figures.
  exec("PRAGMA user_version = 5", older);

  auto conn = restored_with_figures_recounted(older);
  ASSERT_TRUE(conn.ok());
  // 900 less 100 paid leaves 800. The copy has no payment row, so the paid part can come only from
  // the order's amount_paid column.
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT owing_total_cents - owing_paid_cents FROM "
                                 "customer_order_figures WHERE customer_id = 1"),
            800);
  // query_count reads one value here, not a number of rows: the item row has quantity 2.
  EXPECT_EQ(testing::query_count(*conn, "SELECT quantity FROM item_sales_totals"), 2);
}

// A backup from before the per-day order figures, the per-customer payment
// figures and the name and reference trigram tables brings payments without
// them; the restore fills them from its rows, and the register's search and
// deep pages read them at once.
TEST_F(RestoreTest, OlderBackupGetsItsRegisterFiguresAndIndexesFilled) {
  const std::string older = copy_of_live("older.db");
  // These 21 objects must go before the 19 below. Dropping order_day_figures removes its triggers
  // as well, and in the other order those would be counted in the second call.
  EXPECT_EQ(drop_objects(older,
                         "(type = 'trigger' AND (name LIKE 'figures_order_day%' OR name LIKE "
                         "'figures_customer_payments%' OR name LIKE 'customer_name_trigrams%' OR "
                         "name LIKE 'payment_reference_trigrams%')) OR name IN "
                         "('order_day_figures', 'customer_payment_figures', "
                         "'customer_name_trigrams', 'payment_reference_trigrams')"),
            4u + 3 * 5 + 2);
  // The objects of the step after: the month figures, the balances with
  // their triggers (those on order_day_figures went with it above), and the
  // index of the payment days' calendar dates.
  EXPECT_EQ(drop_objects(older,
                         "(type = 'trigger' AND (name LIKE 'figures_payment_months%' OR name LIKE "
                         "'figures_order_months%' OR name LIKE 'figures_customer_balances%' OR "
                         "name LIKE 'figures_opening_balances%' OR name LIKE "
                         "'figures_order_balances%' OR name LIKE 'figures_outstanding_counts%')) "
                         "OR (type = 'table' AND name IN ('payment_month_totals', "
                         "'order_month_figures', 'customer_balances')) OR name = "
                         "'idx_payment_calendar_days'"),
            5 * 3 + 3 + 1u);
  // The orders and payments below rely on this customer getting id 2, after the fixture's customer
  // 1.
  exec(
      "INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) VALUES "
      "('C-2', 'Customer 12', '0502', " +
          testing::kRowTime + ", " + testing::kRowTime + ")",
      older);
  // Makes three orders on consecutive days, 2026-01-01 to 2026-01-03, each with one item row of
  // quantity 2, a total of 900 and a payment of 300. Each order thus owes 600. The items and
  // payments use n as the order's id, which holds because the copy starts without orders.
  for (int n = 1; n <= 3; ++n) {
    const std::string id = std::to_string(n);
    exec(
        "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
        "grand_total, amount_paid, status, created_by, created_at, updated_at) VALUES ('ORD-" +
            id + "', 2, '2026-01-0" + id + "', " + testing::kRowTime +
            ", 900, 900, 300, 'READY', 1, " + testing::kRowTime + ", " + testing::kRowTime + ")",
        older);
    exec(
        "INSERT INTO order_items (order_id, item_name, service_name, quantity, unit_price, "
        "line_total, created_at) VALUES (" +
            id + ", 'Shirt', 'Wash', 2, 450, 900, " + testing::kRowTime + ")",
        older);
    // The payment equals the order's amount_paid, so figures taken from payments and figures taken
    // from orders agree.
    exec(
        "INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
        "payment_method, reference_number, created_at) VALUES (" +
            id + ", 2, '2026-01-0" + id + "', " + testing::kRowTime + ", 300, 'CARD', 'TXN-" + id +
            "', " + testing::kRowTime + ")",
        older);
  }
  exec("PRAGMA user_version = 8", older);

  auto conn = restored_with_figures_recounted(older);
  ASSERT_TRUE(conn.ok());
  // The order number index was left in the copy, while the other two were dropped and have to be
  // filled from the rows. A difference of 0 means that an index matches the text it was built
  // from.
  for (const db::SearchedText text :
       {db::SearchedText::kOrderNumbers, db::SearchedText::kCustomerNames,
        db::SearchedText::kPaymentReferences}) {
    EXPECT_EQ(db::search_index_differences(*conn, text).value(), 0);
  }
  // "TXN-1" has three trigrams, TXN, XN- and N-1, and there are three payments of that length,
  // which makes 9 rows.
  EXPECT_EQ(testing::query_count(*conn, "SELECT COUNT(*) FROM payment_reference_trigrams"), 9);
  // One order falls on that day, with a single item row of quantity 2.
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT items_quantity FROM order_day_figures WHERE "
                                 "order_date = '2026-01-02'"),
            2);
  // One search covers customer names, references and order numbers, without regard to case.
  // "customer 1" is part of "Customer 12", who made all three payments, and "txn" finds all three
  // references; "TXN-2" and "ORD-3" each belong to one payment.
  for (const auto& [search, found] : {std::pair{"customer 1", 3}, std::pair{"TXN-2", 1},
                                      std::pair{"txn", 3}, std::pair{"ORD-3", 1}}) {
    const auto page = orders::list_payments_page(*conn, {search, {}, {}, {}}, 10, 0);
    ASSERT_TRUE(page.ok()) << page.error().text;
    EXPECT_EQ(page->total, found) << search;
    EXPECT_EQ(static_cast<int64_t>(page->rows.size()), found) << search;
  }
  // One row per page, skipping two: with the newest payment first, the third is the oldest, TXN-1.
  const auto deep = orders::list_payments_page(*conn, {}, 1, 2);
  ASSERT_TRUE(deep.ok());
  ASSERT_EQ(deep->rows.size(), 1u);
  EXPECT_EQ(deep->rows[0].reference_number, "TXN-1");
  const auto owing = orders::get_outstanding_page(*conn, {}, 10, 0);
  ASSERT_TRUE(owing.ok()) << owing.error().text;
  // The total counts customers, not orders: the three orders belong to one customer, and their
  // debts add up to 3 times 600, or 1800.
  EXPECT_EQ(owing->total, 1);
  EXPECT_EQ(owing->order_cents, 3 * 600);
  ASSERT_EQ(owing->rows.size(), 1u);
  EXPECT_EQ(owing->rows[0].name, "Customer 12");
}

// The program's start on the live database, then the administrator's
// sign-in.
void expect_starts_and_signs_in(const std::string& db_path) {
  // A failed ASSERT leaves just this helper, and the calling test goes on, so it is best called
  // last. Signing in checks more than the schema: the administrator's row and password hash must
  // have come through usable.
  auto conn = db::Connection::open(db_path);
  ASSERT_TRUE(conn.ok());
  const Status started = db::init_database(*conn);
  ASSERT_TRUE(started.ok()) << started.error().text;
  const auto signed_in = users::login(*conn, "admin", testing::kInitialAdminPassword);
  EXPECT_TRUE(signed_in.ok()) << signed_in.error().text;
}

TEST_F(RestoreTest, HostileFilesLeaveTheLiveDatabaseAndItsLogByteIdentical) {
  const std::string content = snapshot();
  // Starts from a fresh copy of the current shop and applies one change, so the refusal can be put
  // down to that SQL. The result is kept as bytes because expect_refused later writes the cases
  // into the same folder, some under the names used here.
  auto with = [&](const std::string& name, const std::string& sql) {
    const std::string path = copy_of_live(name);
    exec(sql, path);
    return read_bytes(path);
  };
  std::string shop_like;
  {
    // These four table names are enough to pass as a shop, unlike foreign.db in the earlier test,
    // which gets kNotShopDatabaseText. The columns are not the program's, so the file is refused
    // later, as one that cannot be made current.
    const std::string path = (dir_.path() / "shop-like.db").string();
    // Only the names of the shop's tables.
    for (const char* sql : {"CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT, updated_at "
                            "TEXT)",
                            "CREATE TABLE users(id INTEGER PRIMARY KEY)",
                            "CREATE TABLE customers(id INTEGER PRIMARY KEY)",
                            "CREATE TABLE orders(id INTEGER PRIMARY KEY)"}) {
      exec(sql, path);
    }
    shop_like = read_bytes(path);
  }
  // Once restored, this trigger would set the total of each new order to 1. It must be refused for
  // being there, as it has done nothing to the rows yet.
  const std::string trigger =
      with("trigger.db",
           "CREATE TRIGGER total_one AFTER INSERT ON orders BEGIN UPDATE orders SET grand_total "
           "= 1 WHERE id = NEW.id; END;");
  const std::string view = with("view.db", "CREATE VIEW every_order AS SELECT * FROM orders");
  // A full-text index by the name an earlier build gave the order search's,
  // reading its rows from another table.
  const std::string search_index =
      with("search-index.db",
           "CREATE VIRTUAL TABLE orders_search USING fts5(order_number, content='customers', "
           "content_rowid='id', tokenize='trigram', detail='none', columnsize=0)");
  // The program's own trigger by name, doing something else.
  const std::string changed_trigger = [&] {
    // The name is one the program expects, so comparing names would let it through; the definition
    // has to be compared too. The original must be dropped first to free the name.
    const std::string path = copy_of_live("changed-trigger.db");
    exec("DROP TRIGGER order_number_trigrams_insert", path);
    exec(
        "CREATE TRIGGER order_number_trigrams_insert AFTER INSERT ON orders BEGIN DELETE FROM "
        "payments; END",
        path);
    return read_bytes(path);
  }();
  const std::string table = with("table.db", "CREATE TABLE notes (body TEXT)");
  const std::string index =
      with("index.db", "CREATE INDEX idx_foreign ON customers (name, mobile)");
  const std::string zip = testing::make_zip(content);
  std::string flipped = zip;
  // Flips one bit a third of the way in, among the packed data, so the archive's directory at the
  // end stays readable and the entry is reported as damaged. The truncated archive loses that
  // directory and is refused for its format instead.
  flipped[zip.size() / 3] = static_cast<char>(flipped[zip.size() / 3] ^ 0x04);

  // Objects are refused by kind and name, and the same content is refused inside an archive, plain
  // or sealed, as well as bare. The oversized LZMA dictionary is judged by its declared size,
  // although the content is small. The 2 MiB of zeros in bomb.zip are turned away as no backup.
  std::vector<Refusal> cases = {
      {"shop-like.db", shop_like, std::string(kNotCurrentShopPrefix) + "*"},
      {"shop-like.zip", testing::make_zip(shop_like), std::string(kNotCurrentShopPrefix) + "*"},
      {"trigger.db", trigger, std::string(kForeignObjectPrefix) + "a trigger \"total_one\"*"},
      {"trigger.zip", encrypt_bytes(testing::make_zip(trigger)).value(),
       std::string(kForeignObjectPrefix) + "*"},
      {"newer.db", with("newer.db", "PRAGMA user_version = 1000"), kNewerProgramText},
      {"view.db", view, std::string(kForeignObjectPrefix) + "a view \"every_order\"*"},
      {"table.db", table, std::string(kForeignObjectPrefix) + "a table \"notes\"*"},
      {"search-index.db", search_index,
       std::string(kForeignObjectPrefix) + "a table \"orders_search\"*"},
      {"changed-trigger.db", changed_trigger,
       std::string(kForeignObjectPrefix) + "a trigger \"order_number_trigrams_insert\"*"},
      {"index.db", index, std::string(kForeignObjectPrefix) + "an index*"},
      {"truncated.zip", zip.substr(0, zip.size() / 2), "Invalid backup archive format: *"},
      {"truncated.db", content.substr(0, content.size() / 2),
       std::string(kDamagedDatabasePrefix) + "*"},
      {"flipped.zip", flipped, std::string(kDamagedArchivePrefix) + "*"},
      {"aes.zip", testing::make_zip(content, {.aes = true}), kEncryptedEntryText},
      {"notes.txt", "Soap, hangers, tags\n", kNotBackupText},
      {"dictionary.zip",
       testing::make_zip(content, {.method = ZipMethod::kLzma, .lzma_dictionary = 0xFFFFFFFFu}),
       kDictionaryTooLargeText},
      {"xz-dictionary.zip",
       testing::make_zip(
           content, {.method = ZipMethod::kXz, .packed = testing::xz_with_dictionary(content, 40)}),
       kDictionaryTooLargeText},
      {"two-entries.zip", testing::make_zip_of({{content, {}}, {snapshot(), {}}}),
       kDuplicateEntryText},
      {"bomb.zip", testing::make_zip(std::string(size_t{2} << 20, '\0')), kNotBackupText},
  };
  // Rows the program's own code cannot use, each in a file of the program's
  // own schema and header (checked in place) and in one with a header
  // setting of its own (rebuilt row by row). The shop holds an order and its
  // payment.
  const std::string refused = kRefusedRowPrefix;
  // Gives the statements below a row to spoil: the order and its payment both get id 1, which is
  // the row the expected texts name. It ends in a semicolon so that another statement can follow
  // directly.
  const std::string order = "INSERT INTO orders (" + std::string(testing::kOrderColumns) +
                            ") VALUES (" + testing::order_values("ORD-000001") +
                            "); INSERT INTO payments (order_id, customer_id, payment_date, "
                            "payment_timestamp, amount, payment_method, created_at) VALUES (1, "
                            "1, '2026-01-02', " +
                            testing::kRowTime + ", 100, 'CASH', " + testing::kRowTime + "); ";
  // The largest signed 64-bit integer. As an id it leaves no number for the next row, and it lies
  // far beyond the bound of 10 to the power of 15 that the error text states.
  const std::string max = "9223372036854775807";
  const std::string beyond_ids =
      " is beyond the bound of ids and counters, -1000000000000000 to 1000000000000000";
  // SQLite's column types are loose: a number column keeps 'lots' as text and 0.5 as a fraction,
  // so such rows can exist in a file whose schema is correct. The costly hash asks for m=2097152
  // KiB, or 2 GiB of memory, for one sign-in. It counts as uncheckable, like the empty hash, and
  // leaves the shop without an administrator.
  const struct {
    const char* name;
    std::string sql;
    std::string error;
  } rows[] = {
      // The only administrator, whose hash cannot be checked, is made
      // inactive by the copy's set-up, as by a shop's start.
      {"empty-hash", "UPDATE users SET password_hash = ''", kNoAdministratorText},
      {"costly-hash",
       "UPDATE users SET password_hash = "
       "'$argon2id$v=19$m=2097152,t=8,p=1$c2FsdHNhbHQ$aGFzaA'",
       kNoAdministratorText},
      {"active-as-text", "UPDATE users SET is_active = 'yes'",
       refused + "table \"users\", column \"is_active\": text where a number belongs (the row "
                 "with id 1)"},
      {"no-users", "DELETE FROM payments; DELETE FROM orders; DELETE FROM users",
       kNoAdministratorText},
      {"total-as-text", "UPDATE orders SET grand_total = 'lots'",
       refused + "table \"orders\", column \"grand_total\": text where a number belongs (the "
                 "row with id 1)"},
      {"paid-as-fraction", "UPDATE orders SET amount_paid = 0.5",
       refused +
           "table \"orders\", column \"amount_paid\": a fraction where a whole number belongs "
           "(the row with id 1)"},
      {"payment-as-text", "UPDATE payments SET amount = '12.5x'",
       refused + "table \"payments\", column \"amount\": text where a number belongs (the "
                 "row with id 1)"},
      {"void-flag-2", "UPDATE payments SET is_void = 2",
       refused + "table \"payments\", column \"is_void\": 2 where 0 or 1 belongs (the row "
                 "with id 1)"},
      {"name-as-blob", "UPDATE customers SET name = x'00ff'",
       refused + "table \"customers\", column \"name\": binary data where text belongs (the "
                 "row with id 1)"},
      {"counter-width", "UPDATE number_sequences SET pad_length = 70000",
       refused + "table \"number_sequences\", column \"pad_length\": 70000 is not a width "
                 "from 0 to 65535 (the row \"ORDER\")"},
      {"customer-id-at-end",
       "INSERT INTO customers (id, customer_code, name, mobile, created_at, updated_at) VALUES "
       "(" +
           max + ", 'C-LAST', 'Last', '0500', " + testing::kRowTime + ", " + testing::kRowTime +
           ")",
       refused + "table \"customers\", column \"id\": " + max + beyond_ids + " (the row with id " +
           max + ")"},
  };
  for (const auto& row : rows) {
    // Both ways must end in the same text, so a row cannot slip through by the path its file's
    // header selects.
    for (const std::string way : {"in-place", "rebuilt"}) {
      const std::string name = std::string(row.name) + "-" + way + ".db";
      const std::string header = way == "rebuilt" ? "; PRAGMA application_id = 7" : "";
      cases.push_back({name, with(name, order + row.sql + header), row.error});
    }
  }
  // An open connection, as the running program keeps one: the WAL stays,
  // holding the last change.
  std::optional<db::Connection> keep(db::Connection::open(db_path()).value());
  // Written after all the sources were made, so this row is in none of them and its survival
  // speaks for the live database alone.
  ASSERT_TRUE(
      db::execute_sql(*keep, "INSERT INTO expense_categories (name) VALUES ('in the log')").ok());
  // An empty log would make the later comparison of the -wal prove nothing.
  ASSERT_NE(read_bytes(db_path() + "-wal"), "");
  expect_refused(cases);
  // Closed before the last checks, so they read the database through new connections, as after a
  // restart of the program.
  keep.reset();
  EXPECT_TRUE(has_marker("in the log"));
  expect_starts_and_signs_in(db_path());
}

TEST_F(RestoreTest, CopiesOfTheLiveWalDatabaseRestoreBareAndZipped) {
  add_marker("copied");
  // The live file itself, in WAL, as an owner copies it from the data folder.
  const std::string copy = read_bytes(db_path());
  // Byte 18 of an SQLite header is the write format, and 2 stands for WAL. Only the main file is
  // copied, without a log, so the marker must already have been moved into it.
  ASSERT_EQ(copy[18], 2) << "the copy is in WAL";
  // Taken before the first deletion, so the comparison after the loop also shows that the deleted
  // marker is back and nothing else differs.
  const std::string at_copy = database_content(db_path());
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"laundry.db", copy},
                                    {"laundry.zip", testing::make_zip(copy)}}) {
    exec("DELETE FROM expense_categories WHERE name = 'copied'");
    const Status restored = restore_from_file_path(db_path(), file(name, bytes).string());
    ASSERT_TRUE(restored.ok()) << name << ": " << restored.error().text;
    EXPECT_TRUE(has_marker("copied")) << name;
  }
  EXPECT_TRUE(database_content(db_path()) == at_copy);
  expect_starts_and_signs_in(db_path());
}

TEST_F(RestoreTest, LogLeftBesideTheTemporaryCopyByAKilledRestoreIsNotReadIntoTheNextOne) {
  const std::string content = snapshot();
  fs::create_directories(backups());
  // The test depends on this being the name the restore gives its working copy of a picked file.
  // Under another name the planted log would lie beside nothing and the test would pass without
  // checking anything.
  const fs::path temp = backups() / "temp_restore_external.db";
  std::string stale_log;
  {
    write_bytes(temp, content);
    auto conn = db::Connection::open(temp.string());
    // Without automatic checkpoints the insert stays in the log instead of moving into the
    // database file, which gives a log worth planting.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; INSERT INTO "
                           "expense_categories (name) VALUES ('stale');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Must be read while the connection is open: SQLite folds the log into the database and
    // deletes it when the last connection closes.
    stale_log = read_bytes(temp.string() + "-wal");
  }
  ASSERT_FALSE(stale_log.empty());
  // Puts the log back after that close, as a killed process would have left it.
  write_bytes(temp.string() + "-wal", stale_log);

  // The picked file has the same content the log was written against, so SQLite would replay the
  // 'stale' row if the new working copy were opened with the old log still beside it.
  const Status restored = restore_from_file_path(db_path(), file("shop.db", content).string());
  ASSERT_TRUE(restored.ok()) << restored.error().text;
  EXPECT_FALSE(has_marker("stale"));
}

// The page size of the database at `path`, asked of SQLite.
int64_t page_size_of(const std::string& path) {
  // Returns 0 for a file that cannot be opened, a size no SQLite database has, so a comparison
  // with a real page size fails.
  auto conn = db::Connection::open(path);
  return conn.ok() ? db::query_int(*conn, "PRAGMA page_size").value() : 0;
}

TEST_F(RestoreTest, AnotherPageSizeRestoresWhole) {
  add_marker("large pages");
  const std::string other = copy_of_live("large-pages.db");
  {
    auto conn = db::Connection::open(other);
    // The order is fixed by SQLite: the page size of an existing database changes only through
    // VACUUM, and not while it is in WAL mode, so the journal mode is switched first. 65536 is the
    // largest page size SQLite allows.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                           "PRAGMA journal_mode = DELETE; PRAGMA page_size = 65536; VACUUM;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  // SQLite ignores a page size it cannot apply without reporting an error, so the change is
  // confirmed before the copy is used.
  ASSERT_EQ(page_size_of(other), 65536);
  const std::string at_copy = database_content(other);
  exec("DELETE FROM expense_categories WHERE name = 'large pages'");
  const int64_t live_page_size = page_size_of(db_path());

  const Status restored = restore_from_file_path(db_path(), other);
  ASSERT_TRUE(restored.ok()) << restored.error().text;
  EXPECT_TRUE(database_content(db_path()) == at_copy);
  // The restore carries over the content, not the layout: the live database keeps the page size it
  // had, even though the source's pages are 65536 bytes.
  EXPECT_EQ(page_size_of(db_path()), live_page_size);
  auto conn = db::Connection::open(db_path());
  // Rows can read back correctly while an index or page is broken, so the structure is checked as
  // well; integrity_check answers the single word "ok" when it finds nothing.
  EXPECT_EQ(db::query_text(*conn, "PRAGMA integrity_check").value(), "ok");
  expect_starts_and_signs_in(db_path());
}

}  // namespace
}  // namespace qs::backup
