/*
 * Checks the corrections made to the built-in catalogue: names, pictures and categories are set
 * right, .png pictures become .webp, and missing items are added. The fixture's database has
 * already been through them, so most tests first damage the catalogue with plain SQL, call
 * correct() and then compare. The helpers item() and prices() turn an item into one line of text,
 * so that one comparison covers its columns.
 */
#include "db/catalogue_corrections.h"

#include <gtest/gtest.h>

#include <string>

#include "support/initialized_database.h"

namespace qs::db {
namespace {

class CatalogueCorrectionsTest : public qs::testing::InitializedDatabaseTest {
 protected:
  void SetUp() override {
    InitializedDatabaseTest::SetUp();
    // The corrections commit row by row when called alone; without waiting
    // for the disk each time the tests stay quick.
    exec("PRAGMA synchronous = OFF");
  }
  void correct() {
    const Status status = apply_catalogue_corrections(conn());
    ASSERT_TRUE(status.ok()) << status.error().text;
  }
  // "name|category|picture|description" of one item.
  std::string item(const std::string& code) {
    // The left join keeps an item that has no category and shows it as 'none'. A NULL in any
    // joined part would make the whole text NULL, which is why the category name is wrapped.
    auto stmt = Statement::prepare(
        conn(),
        "SELECT i.name || '|' || ifnull(c.name, 'none') || '|' || i.image_path || '|' || "
        "i.description FROM items i LEFT JOIN item_categories c ON c.id = i.category_id WHERE "
        "i.item_code = ?");
    EXPECT_TRUE(stmt.ok());
    if (!stmt.ok() || !stmt->bind_all(code).ok() || !stmt->step_row().ok()) return "<none>";
    return stmt->get_text(0).value();
  }
  // "service=price,..." of one item, in the order written.
  std::string prices(const std::string& code) {
    // Sorting by the price row's id shows the order of insertion, not that of the services. An
    // item without prices gives an empty text, and so does an unknown code.
    auto stmt = Statement::prepare(conn(),
                                   "SELECT s.name || '=' || p.price FROM item_service_prices p "
                                   "JOIN items i ON i.id = p.item_id JOIN services s ON s.id = "
                                   "p.service_id WHERE i.item_code = ? ORDER BY p.id");
    EXPECT_TRUE(stmt.ok());
    std::string out;
    if (!stmt.ok() || !stmt->bind_all(code).ok()) return out;
    while (stmt->step().value()) out += stmt->get_text(0).value() + ",";
    return out;
  }
};

// correct() is not called here: what is tested is the state that initializing a database leaves
// behind.
TEST_F(CatalogueCorrectionsTest, NewDatabaseHoldsTheCorrectedCatalogue) {
  EXPECT_EQ(item("ITEM-104"),
            "Muffler / Scarf|Woolen & Leather|/assets/garments/item_105.webp|Woolen Scarf");
  // The correction replaces the name, picture and category but not the description, so shoes still
  // carry the text of the towel that had this code before. The picture number need not match the
  // code either: ITEM-107 shows item_108.
  EXPECT_EQ(item("ITEM-107"),
            "Formal Leather Shoes / Boots|Footwear & Accessories|/assets/garments/item_108.webp|"
            "Hotel Bath Towel");
  EXPECT_EQ(item("ITEM-113"),
            "Teddy Bear / Plush Toy|Woolen & Leather|/assets/garments/item_120.webp|High-Vis Vest");
  // ITEM-114 takes the name and picture of the seeded ITEM-121 but keeps its
  // own description and prices; the seeded ITEM-121 is not replaced.
  EXPECT_EQ(item("ITEM-114"),
            "Carpet / Rug (Per Sqm)|Footwear & Accessories|/assets/garments/item_121.webp|Medical "
            "White Lab Coat");
  EXPECT_EQ(prices("ITEM-114"),
            "Wash & Fold=600,Wash & Iron=1000,Starch & Iron=1200,Stain "
            "Removal=1500,");
  EXPECT_EQ(item("ITEM-121"),
            "Carpet / Rug (Per Sqm)|Footwear & Accessories|/assets/garments/"
            "item_121.webp|Floor Area Rug / Prayer Mat");
  EXPECT_EQ(prices("ITEM-121"), "Dry Clean=2000,Stain Removal=2500,");
  // The socks would be added as ITEM-121, but the seeded carpet holds that code, so they are left
  // out. A later test frees the code and gets them.
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE name = 'Cotton Socks (Pair)'"), 0);
  // ITEM-122 and ITEM-123 are not in the seed; the corrections add them, each with a single Dry
  // Clean price of 400.
  EXPECT_EQ(item("ITEM-122"),
            "Handkerchief / Kerchief Set|Footwear & Accessories|/assets/"
            "garments/item_099.webp|Cotton Handkerchief Set");
  EXPECT_EQ(prices("ITEM-122"), "Dry Clean=400,");
  EXPECT_EQ(item("ITEM-123"),
            "Sportswear / Tracksuit Set|Men's Wear|/assets/garments/"
            "item_038.webp|Athletic Activewear Tracksuit");
  EXPECT_EQ(prices("ITEM-123"), "Dry Clean=400,");
  // Unchanged items keep the seed's pictures, plain or named.
  EXPECT_EQ(item("ITEM-014"),
            "Saree (Cotton / Synthetic)|South Asian Traditional|/assets/"
            "garments/item_014.webp|Everyday Cotton or Synthetic Saree");
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE item_code = 'ITEM-001' AND image_path = "
                  "'/assets/garments/item_001_thobe.webp'"),
            1);
}

TEST_F(CatalogueCorrectionsTest, UndoesShopEditsOfBuiltInItems) {
  // ITEM-110 lies in the renamed range, so its name, picture and category are all put back,
  // whatever the shop had set.
  exec(
      "UPDATE items SET name = 'Bag', image_path = '/x.webp', category_id = 1 WHERE item_code = "
      "'ITEM-110'");
  exec("UPDATE items SET image_path = '/mine.webp', name = 'Mine' WHERE item_code = 'ITEM-014'");
  correct();
  EXPECT_EQ(item("ITEM-110"),
            "Handbag / Purse|Footwear & Accessories|/assets/garments/"
            "item_111.webp|Staff Uniform Vest");
  // Only the picture of items outside the renamed range is corrected.
  EXPECT_EQ(item("ITEM-014"),
            "Mine|South Asian Traditional|/assets/garments/item_014.webp|"
            "Everyday Cotton or Synthetic Saree");
}

TEST_F(CatalogueCorrectionsTest, PngPicturesBecomeWebp) {
  struct Case {
    const char* before;
    const char* after;
  };
  // A path counts only if it ends in .png, so c.pngx stays. Once it counts, each ".png" in it is
  // replaced, which turns a.png.png into a.webp.webp.
  const Case cases[] = {
      {"/shop/a.png", "/shop/a.webp"},
      {"/shop/a.png.png", "/shop/a.webp.webp"},
      {"/shop/B.PNG", "/shop/B.PNG"},  // matched without case, replaced with it
      {"/shop/c.pngx", "/shop/c.pngx"},
  };
  int n = 0;
  for (const Case& c : cases) {
    exec("INSERT INTO items (item_code, name, image_path, created_at, updated_at) VALUES ('SHOP-" +
         std::to_string(++n) + "', 'x', '" + c.before + "', 't', 't')");
  }
  correct();
  // Starts the numbering again so that SHOP-1 meets the first case, as it did when the rows were
  // inserted.
  n = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(count("SELECT count(*) FROM items WHERE item_code = 'SHOP-" + std::to_string(++n) +
                    "' AND image_path = '" + c.after + "'"),
              1)
        << c.before;
  }
}

TEST_F(CatalogueCorrectionsTest, AddsMissingItemsOnlyWhereTheirCodeIsFree) {
  // Two codes are freed while ITEM-122 stays, so one run shows both adding and leaving alone.
  exec("DELETE FROM items WHERE item_code IN ('ITEM-121', 'ITEM-123')");
  exec("DELETE FROM item_categories WHERE name = 'Men''s Wear'");
  // Read after the deletes, so that a higher id below proves a newly inserted row.
  const int64_t old_max_id = count("SELECT max(id) FROM items");
  correct();
  EXPECT_EQ(item("ITEM-121"),
            "Cotton Socks (Pair)|Footwear & Accessories|/assets/garments/"
            "item_122.webp|Cotton Crew Socks Pair");
  EXPECT_EQ(prices("ITEM-121"), "Dry Clean=400,");
  // A missing category does not stop the item from being added; it is written without one.
  EXPECT_EQ(item("ITEM-123"),
            "Sportswear / Tracksuit Set|none|/assets/garments/item_038.webp|"
            "Athletic Activewear Tracksuit");
  EXPECT_GT(count("SELECT id FROM items WHERE item_code = 'ITEM-123'"), old_max_id);
  // ITEM-122 existed already: still one price.
  EXPECT_EQ(prices("ITEM-122"), "Dry Clean=400,");
  // The 121 codes of the seed, with the socks now at ITEM-121, plus ITEM-122 and ITEM-123.
  EXPECT_EQ(count("SELECT count(*) FROM items"), 123);
}

TEST_F(CatalogueCorrectionsTest, AddedItemGetsNoPriceWithoutServices) {
  // Prices refer to services, so they are deleted before them.
  exec("DELETE FROM item_service_prices");
  exec("DELETE FROM services");
  exec("DELETE FROM items WHERE item_code = 'ITEM-122'");
  correct();
  // The item itself is added even though there is no service to price it for, and the run still
  // succeeds.
  EXPECT_EQ(count("SELECT count(*) FROM items WHERE item_code = 'ITEM-122'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM item_service_prices"), 0);
}

}  // namespace
}  // namespace qs::db
