/*
 * Checks when and how the built-in items, services and categories are written. seed_catalogue
 * rewrites the built-in items and prices only while the catalogue holds fewer than fifty items,
 * keeps the shop's own items, and adds missing services without changing existing names. The tests
 * cut the catalogue down or alter it with plain SQL, call seed() and count what is there. The seed
 * gives 121 items with 321 prices; the two items beyond that in a new database come from the later
 * corrections.
 */
#include "db/catalogue_seed.h"

#include <gtest/gtest.h>

#include <string>

#include "support/initialized_database.h"

namespace qs::db {
namespace {

class CatalogueSeedTest : public qs::testing::InitializedDatabaseTest {
 protected:
  void SetUp() override {
    InitializedDatabaseTest::SetUp();
    // The seed commits row by row when called alone; without waiting for the
    // disk each time the tests stay quick.
    exec("PRAGMA synchronous = OFF");
  }
  // count() returns the one number a query selects, so it also serves to read a price. Both names
  // are pasted into the SQL and must not contain a single quote.
  int64_t price(const std::string& item_code, const std::string& service) {
    return count(
        "SELECT p.price FROM item_service_prices p JOIN items i ON i.id = p.item_id JOIN services "
        "s ON s.id = p.service_id WHERE i.item_code = '" +
        item_code + "' AND s.name = '" + service + "'");
  }
  void seed() {
    const Status status = seed_catalogue(conn());
    ASSERT_TRUE(status.ok()) << status.error().text;
  }
};

// The price tells whether the rewrite took place: 800 is the list price, 1 the mark that the test
// sets beforehand.
struct CountCase {
  int kept_items;
  int64_t items_after;
  int64_t wash_fold_price_after;
};

class CatalogueSeedCountTest : public CatalogueSeedTest,
                               public ::testing::WithParamInterface<CountCase> {};

// Below fifty items the built-in ones are deleted and written anew with
// their list prices; from fifty on nothing is touched.
TEST_P(CatalogueSeedCountTest, ItemCountDecidesTheRewrite) {
  const CountCase c = GetParam();
  // Item 1 is ITEM-001 and service 1 is Wash & Fold. The item is kept in both cases, so the mark
  // can disappear only through a rewrite.
  exec("UPDATE item_service_prices SET price = 1 WHERE item_id = 1 AND service_id = 1");
  // Leaves exactly kept_items rows because the ids of a new database run from 1 without gaps.
  exec("DELETE FROM items WHERE id > " + std::to_string(c.kept_items));
  seed();
  EXPECT_EQ(count("SELECT count(*) FROM items"), c.items_after);
  EXPECT_EQ(price("ITEM-001", "Wash & Fold"), c.wash_fold_price_after);
}

// With 49 items the built-in ones are deleted and 121 written; with 50 the same call leaves the 50
// items and the marked price alone.
INSTANTIATE_TEST_SUITE_P(Boundary, CatalogueSeedCountTest,
                         ::testing::Values(CountCase{49, 121, 800}, CountCase{50, 50, 1}));

TEST_F(CatalogueSeedTest, ShopItemsSurviveARewriteOfTheBuiltInOnes) {
  // 30 items: ITEM-001 to ITEM-010 built-in (one written in lower case), 20
  // of the shop's own with their own prices.
  exec("DELETE FROM items WHERE id > 30");
  // Changing the code is what makes an item the shop's own: rows 11 to 30 no longer look built-in,
  // though the seed once wrote them.
  exec("UPDATE items SET item_code = 'SHOP-' || id WHERE id > 10");
  // A built-in code is recognized without regard to case, so this row is deleted with the others
  // and does not stay beside the new ones.
  exec("UPDATE items SET item_code = 'item-7' WHERE id = 7");
  exec("UPDATE item_service_prices SET price = 7777 WHERE item_id = 11");
  exec("UPDATE item_service_prices SET price = 1 WHERE item_id = 1");
  seed();
  // The 121 built-in items and the shop's 20. The total before the call is 30, below fifty, so the
  // rewrite does run.
  EXPECT_EQ(count("SELECT count(*) FROM items"), 141);
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE item_code LIKE 'SHOP-%'"), 20);
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE item_code = 'item-7'"), 0);
  // Item 11 has three prices, and they must survive together with their item.
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices WHERE price = 7777"), 3);
  EXPECT_EQ(price("ITEM-001", "Wash & Fold"), 800);
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices p JOIN items i ON i.id = p.item_id "
                  "WHERE i.item_code LIKE 'ITEM-%'"),
            321);
}

TEST_F(CatalogueSeedTest, AnEmptiedCatalogueGetsTheBuiltInItemsBack) {
  exec("DELETE FROM items");
  seed();
  EXPECT_EQ(count("SELECT count(*) FROM items"), 121);
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices"), 321);
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE display_order = 0 AND is_active = 1 AND "
                  "category_id IS NOT NULL"),
            121);
  // The list's own order of prices, not the order of the services.
  EXPECT_LT(count("SELECT p.id FROM item_service_prices p JOIN items i ON i.id = p.item_id WHERE "
                  "i.item_code = 'ITEM-003' AND p.service_id = (SELECT id FROM services WHERE "
                  "name = 'Dry Clean')"),
            count("SELECT p.id FROM item_service_prices p JOIN items i ON i.id = p.item_id WHERE "
                  "i.item_code = 'ITEM-003' AND p.service_id = (SELECT id FROM services WHERE "
                  "name = 'Steam Press')"));
  // The seed alone already calls ITEM-121 a carpet, which is why the later corrections find that
  // code taken.
  EXPECT_EQ(count("SELECT count(*) FROM items i JOIN item_categories c ON c.id = i.category_id "
                  "WHERE i.item_code = 'ITEM-121' AND i.name = 'Carpet / Rug (Per Sqm)' AND "
                  "c.name = 'Footwear & Accessories' AND i.image_path = "
                  "'/assets/garments/item_121.webp'"),
            1);
  // Pictures are shared and do not follow the item's number: ITEM-034 uses that of item_001.
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE item_code = 'ITEM-034' AND image_path = "
                  "'/assets/garments/item_001.webp'"),
            1);
}

TEST_F(CatalogueSeedTest, PriceCountsPerServiceMatchTheBuiltInList) {
  exec("DELETE FROM items");
  seed();
  // Equal counts are sorted by name, which fixes the order of Petrol Wash and Roll Polish, both
  // with one price.
  auto stmt = Statement::prepare(conn(),
                                 "SELECT s.name, count(*) FROM item_service_prices p JOIN "
                                 "services s ON s.id = p.service_id GROUP BY s.name ORDER BY "
                                 "count(*) DESC, s.name");
  ASSERT_TRUE(stmt.ok());
  std::string counts;
  while (stmt->step().value()) {
    counts += stmt->get_text(0).value() + "=" + std::to_string(stmt->get_int(1).value()) + ",";
  }
  // The counts add up to the 321 prices checked above, so a price moved from one service to
  // another shows here though the total stays the same.
  EXPECT_EQ(counts,
            "Wash & Fold=82,Dry Clean=78,Wash & Iron=73,Steam Press=28,Starch & Iron=20,Iron "
            "Only=15,Premium Care=12,Stain Removal=6,Leather Clean=3,Shoe Polish=2,Petrol "
            "Wash=1,Roll Polish=1,");
}

TEST_F(CatalogueSeedTest, DeletedServiceComesBackWithItsListPosition) {
  // The prices that refer to the service must go before the service can.
  exec(
      "DELETE FROM item_service_prices WHERE service_id = (SELECT id FROM services WHERE name = "
      "'Premium Care')");
  exec("DELETE FROM services WHERE name = 'Premium Care'");
  exec("UPDATE item_categories SET display_order = 99 WHERE name = 'Kids Wear'");
  seed();
  // Services are completed even when the catalogue is full and no item is rewritten. The service
  // returns at place 11 of the list, but its prices do not, because they are written only with the
  // items.
  EXPECT_EQ(count("SELECT display_order FROM services WHERE name = 'Premium Care'"), 11);
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices WHERE service_id = (SELECT id FROM "
                  "services WHERE name = 'Premium Care')"),
            0);
  // An existing name is left as the shop has it.
  EXPECT_EQ(count("SELECT display_order FROM item_categories WHERE name = 'Kids Wear'"), 99);
}

TEST_F(CatalogueSeedTest, OrderLinesOutliveTheBuiltInItemsTheyNamed) {
  exec(
      "INSERT INTO users (name, username, password_hash, role, created_at, updated_at) VALUES "
      "('C', 'cashier', 'h', 'CASHIER', 't', 't')");
  exec(
      "INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
      "grand_total, created_by, created_at, updated_at) VALUES ('ORD-000001', 1, 'd', 't', 800, "
      "800, 1, 't', 't')");
  // The line keeps its own copy of the item and service names beside their ids, so it can still be
  // read when the item is gone.
  exec(
      "INSERT INTO order_items (order_id, item_id, item_name, service_id, service_name, "
      "unit_price, line_total, created_at) VALUES (1, 1, 'Kandura', 1, 'Wash & Fold', 800, 800, "
      "'t')");
  // Ten items are left, item 1 among them, so the rewrite deletes the very item that the order
  // line points to.
  exec("DELETE FROM items WHERE id > 10");
  seed();
  // The link becomes NULL and is not moved to the new ITEM-001. The service id still holds, since
  // existing services are not rewritten.
  EXPECT_EQ(count("SELECT count(*) FROM order_items WHERE item_id IS NULL AND item_name = "
                  "'Kandura' AND service_id = 1"),
            1);
}

}  // namespace
}  // namespace qs::db
