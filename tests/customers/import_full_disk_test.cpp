// Both CSV imports on a disk that fills up while they run: they stop, say
// why, and leave the shop as it was.
#include "catalogue/pricing_import.h"
#include "core/import_summary.h"
#include "customers/customer_import.h"
#include "orders/orders_fixture.h"
#include "support/full_disk_vfs.h"

namespace qs::testing {
namespace {

class ImportFullDiskTest : public OrdersTest {
 protected:
  // Everything either import writes, as one text.
  std::string imported() {
    return scalar(
        "SELECT (SELECT COUNT(*) FROM customers) || '|' || (SELECT COUNT(*) FROM "
        "customer_account_transactions) || '|' || (SELECT COUNT(*) FROM items) || '|' || "
        "(SELECT COUNT(*) FROM item_service_prices) || '|' || (SELECT COUNT(*) FROM services) || "
        "'|' || (SELECT COUNT(*) FROM item_categories) || '|' || (SELECT COUNT(*) FROM "
        "import_logs) || '|' || (SELECT IFNULL(MAX(current_value), 0) FROM number_sequences "
        "WHERE sequence_key = 'CUSTOMER')");
  }

  FullDiskVfs vfs_;
};

using ImportFn = Result<ImportSummary> (*)(db::Connection&, std::string_view, int64_t);

TEST_F(ImportFullDiskTest, AnImportThatMeetsAFullDiskOrLosesItsTransactionKeepsNothing) {
  std::string customers = "Name,Mobile,Opening Balance\n";
  std::string prices = "Code,Name,Category,Wash,Iron\n";
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    customers += "Customer " + n + ",+971-" + n + ",12.50\n";
    prices += "C-" + n + ",Item " + n + ",Group " + std::to_string(i % 40) + ",1.50,2\n";
  }
  const struct {
    const char* name;
    ImportFn run;
    const std::string& csv;
  } imports[] = {{"customers", customers::import_customers_csv, customers},
                 {"pricing", catalogue::import_pricing_csv, prices}};
  const struct {
    int code;
    std::string customers_text;  // how each import's answer ends
    std::string pricing_text;
  } failures[] = {
      {SQLITE_FULL, kImportDiskFullText, kImportDiskFullText},
      // An I/O error makes SQLite roll the whole transaction back: the
      // customer import, which goes on past a failed record, must see that;
      // the price import stops at its first failure anyway, with SQLite's
      // text.
      {SQLITE_IOERR_WRITE,
       "the database ended its transaction (disk I/O error). Nothing was imported.",
       "disk I/O error"},
  };
  const std::string before = imported();
  for (const auto& import : imports) {
    for (const auto& failure : failures) {
      for (const int64_t free_bytes : {0, 20'000, 100'000}) {
        SCOPED_TRACE(std::string(import.name) + " code " + std::to_string(failure.code) + " free " +
                     std::to_string(free_bytes));
        auto conn = db::Connection::open(FullDiskVfs::uri(path()));
        ASSERT_TRUE(conn.ok()) << conn.error().text;
        // A small page cache spills pages to the log while the import runs,
        // as a large import does.
        ASSERT_TRUE(db::execute_sql(*conn, "PRAGMA cache_size = 20").ok());
        vfs_.arm(free_bytes, failure.code);
        Result<ImportSummary> summary = Error{"not run"};
        {
          // The command runner's unit of work.
          auto unit = db::Transaction::begin(*conn, db::Transaction::Mode::kImmediate);
          ASSERT_TRUE(unit.ok());
          summary = import.run(*conn, import.csv, 1);
          if (summary.ok()) {
            const Status committed = unit->commit();
            EXPECT_FALSE(committed.ok()) << "the import fitted in " << free_bytes << " bytes";
          }
        }
        vfs_.disarm();
        ASSERT_FALSE(summary.ok()) << summary->success_count << " of " << summary->total_rows;
        const std::string& text = import.run == ImportFn(customers::import_customers_csv)
                                      ? failure.customers_text
                                      : failure.pricing_text;
        EXPECT_TRUE(summary.error().text.ends_with(text)) << summary.error().text;
        EXPECT_EQ(imported(), before);
      }
    }
  }
  EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
  // With room, the same files import whole through the same connection kind.
  for (const auto& import : imports) {
    auto conn = db::Connection::open(FullDiskVfs::uri(path()));
    ASSERT_TRUE(conn.ok());
    auto unit = db::Transaction::begin(*conn, db::Transaction::Mode::kImmediate);
    auto summary = import.run(*conn, import.csv, 1);
    ASSERT_TRUE(summary.ok()) << summary.error().text;
    EXPECT_EQ(summary->success_count, 1000);
    ASSERT_TRUE(unit->commit().ok());
  }
}

}  // namespace
}  // namespace qs::testing
