// Categories, services, items and prices through both doors.
#include "catalogue/catalogue_fixture.h"

namespace qs::testing {
namespace {

// Each test starts from the emptied catalogue and sends commands through either door: `invoke` and
// `net` give the raw answer, while `call`, `net_ok` and `refuse` give a result or an error text to
// compare. The helpers here build the arguments and return new ids, so no test has to assume which
// id a row gets.
class CatalogueCommandsTest : public CatalogueTest {
 protected:
  int64_t service(const std::string& name) { return call("create_service", {{"name", name}}); }
  int64_t category(const std::string& name) {
    return call("create_category", {{"name", name}, {"description", nullptr}});
  }
  // The service name sent is a decoy: the expected listings show the name held by the service row,
  // so a command that echoed this text would fail.
  static Json price(int64_t service_id, int64_t cents) {
    return {{"service_id", service_id}, {"service_name", "ignored"}, {"price_cents", cents}};
  }
  // Builds a create request. Tests add "id" to turn it into an update and "categoryId" to file the
  // item under a category.
  static Json item(const std::string& code, const std::string& name, Json prices) {
    return {{"itemCode", code}, {"name", name}, {"prices", std::move(prices)}};
  }
  // Joins "name#order " in the order the command lists its entries, so one comparison checks
  // sorting and numbering together. An empty name shows as "#3 ".
  std::string names(const std::string& command) {
    std::string out;
    for (const Json& e : call(command)) {
      out +=
          e["name"].get<std::string>() + "#" + std::to_string(e["display_order"].get<int>()) + " ";
    }
    return out;
  }
};

TEST_F(CatalogueCommandsTest, ListsStartEmpty) {
  for (const char* command : {"get_categories", "get_services", "get_items"}) {
    EXPECT_EQ(invoke(command, Json::object()).body, "[]") << command;
    EXPECT_EQ(net(command, Json()).body, "[]") << command;
  }
}

TEST_F(CatalogueCommandsTest, CategoriesAndServicesTakeTheNextDisplayOrder) {
  // The fixture's DELETE leaves sqlite_sequence alone, so the next id follows the highest ever
  // given and need not be 1. COALESCE covers a table that has no sequence row yet.
  const std::string next_id = scalar(
      "SELECT COALESCE(MAX(seq), 0) + 1 FROM sqlite_sequence WHERE name = 'item_categories'");
  EXPECT_EQ(invoke("create_category", {{"name", "Shirts"}}).body, next_id);
  net_ok("create_category", {{"name", "bedding"}});
  // An empty name is accepted once; the second is refused only because it is a duplicate.
  category("");
  EXPECT_EQ(refuse("create_category", {{"name", ""}}),
            "UNIQUE constraint failed: item_categories.name");
  // Bedding drops from 2 to 1 and ties with Shirts. 'S' (0x53) sorts before 'b' (0x62), whereas an
  // order that ignores case would put bedding first.
  sql("UPDATE item_categories SET display_order = 1 WHERE name = 'bedding'");
  // Equal display orders come in byte order of their names.
  EXPECT_EQ(names("get_categories"), "Shirts#1 bedding#1 #3 ");
  // Comparing the dumped text fixes the order of the fields as well as their values.
  Json entry = call("get_categories")[0];
  EXPECT_EQ(entry.dump(), R"({"id":)" + std::to_string(entry["id"].get<int64_t>()) +
                              R"(,"name":"Shirts","description":null,"display_order":1,)"
                              R"("is_active":true})");

  service("Wash");
  const int64_t press = net_ok("create_service", {{"name", "Press"}, {"description", "d"}});
  EXPECT_EQ(refuse("create_service", {{"name", "Wash"}}),
            "UNIQUE constraint failed: services.name");
  EXPECT_EQ(names("get_services"), "Wash#1 Press#2 ");
  call("delete_service", {{"id", press}});
  // The refused second Wash used up no id, and the deleted Press's id is not given out again. The
  // display order is reused, though: with Press (2) gone the highest left is 1, so Iron takes 2.
  EXPECT_EQ(service("Iron"), press + 1);
  EXPECT_EQ(names("get_services"), "Wash#1 Iron#2 ");
  EXPECT_EQ(scalar("SELECT description FROM services WHERE name = 'Press'"), "<no row>");
}

TEST_F(CatalogueCommandsTest, SaveItemReplacesPrices) {
  const int64_t wash = service("Wash");
  const int64_t iron = service("Iron");
  const int64_t shirts = category("Shirts");
  Json shirt = item("SH1", "Shirt", Json::array({price(wash, 500), price(iron, 0)}));
  shirt["categoryId"] = shirts;
  const int64_t id = call("save_item_with_pricing", shirt);
  EXPECT_EQ(items(), "SH1:Shirt[Shirts](Wash=500,Iron=0,) ");

  // Update: a negative price is skipped, the other prices are replaced.
  shirt["id"] = id;
  shirt["name"] = "Cotton Shirt";
  // Skipping a negative price does not keep the old one: Wash=500 disappears along with the rest
  // of the previous list, and only Iron=250 remains. A price of 0, as in the first save, is a real
  // price and is stored.
  shirt["prices"] = Json::array({price(wash, -1), price(iron, 250)});
  EXPECT_EQ(call("save_item_with_pricing", shirt), id);
  EXPECT_EQ(items(), "SH1:Cotton Shirt[Shirts](Iron=250,) ");

  // An inactive price is not listed and goes at the next save.
  sql("UPDATE item_service_prices SET is_active = 0");
  EXPECT_EQ(items(), "SH1:Cotton Shirt[Shirts]() ");
  shirt["prices"] = Json::array();
  call("save_item_with_pricing", shirt);
  // Counts the table itself, because items() reads the same whether the inactive row was deleted
  // or merely hidden.
  EXPECT_EQ(count("item_service_prices"), 0);

  // Through the network door with snake_case keys.
  Json towel = {{"item_code", "TW1"}, {"name", "Towel"}, {"prices", {price(wash, 300)}}};
  const int64_t towel_id = net_ok("save_item_with_pricing", towel);
  EXPECT_GT(towel_id, id);
  // Items without a category come first.
  EXPECT_EQ(items(), "TW1:Towel[-](Wash=300,) SH1:Cotton Shirt[Shirts]() ");
  towel["prices"] = Json::object();
  EXPECT_EQ(net("save_item_with_pricing", towel).body, "invalid type: map, expected a sequence");
}

// Every item with exactly its own active prices, in the order they were
// written, however the price rows of different items interleave; prices of
// inactive services stay, those of deleted services go.
TEST_F(CatalogueCommandsTest, ItemsCarryTheirOwnPricesInTheOrderWritten) {
  const int64_t wash = service("Wash");
  const int64_t iron = service("Iron");
  const int64_t press = service("Press");
  const int64_t gone = service("Gone");
  const int64_t dormant = service("Dormant");
  const int64_t shirts = category("Shirts");
  const int64_t bedding = category("Bedding");
  const int64_t old = category("Old");
  // Takes the body by value, so the caller's item stays without a category and only the returned
  // copy carries one.
  auto in = [](Json body, int64_t category_id) {
    body["categoryId"] = category_id;
    return body;
  };
  Json shirt =
      in(item("SH1", "Shirt", {price(press, 300), price(wash, 100), price(gone, 50)}), shirts);
  const int64_t shirt_id = call("save_item_with_pricing", shirt);
  call("save_item_with_pricing", in(item("BL1", "Blanket", Json::array()), bedding));
  call("save_item_with_pricing", item("TW1", "Towel", {price(iron, 200), price(dormant, 70)}));
  call("save_item_with_pricing", in(item("CO1", "Coat", {price(wash, 900)}), old));
  // Written again after the towel's and the coat's rows, in another order.
  shirt["id"] = shirt_id;
  // This order differs both from the first save (Press, Wash, Gone) and from the service ids
  // (Wash, Iron, Press), so the listing can match only by following the latest write.
  shirt["prices"] = {price(iron, 150), price(wash, 110), price(press, 310), price(gone, 50)};
  call("save_item_with_pricing", shirt);
  call("save_item_with_pricing", in(item("SC1", "Scarf", {price(wash, 120)}), shirts));
  sql("UPDATE item_service_prices SET is_active = 0 WHERE item_id = (SELECT id FROM items WHERE "
      "item_code = 'SC1')");
  sql("UPDATE services SET is_active = 0 WHERE name = 'Dormant'");
  call("delete_service", {{"id", gone}});
  // With its category gone the coat counts as having none, which moves it to the front of the list
  // beside the towel.
  sql("DELETE FROM item_categories WHERE name = 'Old'");

  std::string listed;
  // Reads the reply directly, since items() sorts prices by service id and would hide the order
  // under test.
  const DoorAnswer reply = invoke("get_items", Json::object());
  for (const Json& i : Json::parse(reply.body)) {
    listed += i["item_code"].get<std::string>() + "(";
    for (const Json& p : i["prices"]) {
      listed += p["service_name"].get<std::string>() + "=" +
                std::to_string(p["price_cents"].get<int64_t>()) + ",";
    }
    listed += ") ";
  }
  // Coat precedes Towel although it was saved later. Shirts (display order 1) comes before Bedding
  // (2) although its name sorts after, and the scarf stays listed with no active price.
  EXPECT_EQ(
      listed,
      "CO1(Wash=900,) TW1(Iron=200,Dormant=70,) SC1() SH1(Iron=150,Wash=110,Press=310,) BL1() ");
  const std::string shirt_text =
      R"({"id":)" + std::to_string(shirt_id) +
      R"(,"item_code":"SH1","name":"Shirt","category_id":)" + std::to_string(shirts) +
      R"(,"category_name":"Shirts","image_path":null,"description":null,"display_order":0,)"
      R"("is_active":true,"prices":[{"service_id":)" +
      std::to_string(iron) + R"(,"service_name":"Iron","price_cents":150},{"service_id":)" +
      std::to_string(wash) + R"(,"service_name":"Wash","price_cents":110},{"service_id":)" +
      std::to_string(press) + R"(,"service_name":"Press","price_cents":310}]})";
  EXPECT_NE(reply.body.find(shirt_text), std::string::npos) << reply.body;
}

TEST_F(CatalogueCommandsTest, SaveItemRefusalsChangeNothing) {
  const int64_t wash = service("Wash");
  const int64_t a = call("save_item_with_pricing", item("A", "Alpha", {price(wash, 100)}));
  call("save_item_with_pricing", item("B", "Beta", Json::array()));
  const std::string before = items();

  // Carries a new name and a new price along with the taken code, so a partial update of item A
  // would show in the final comparison with `before`.
  Json clash = item("B", "Alpha 2", Json::array({price(wash, 999)}));
  clash["id"] = a;
  EXPECT_EQ(refuse("save_item_with_pricing", clash), "UNIQUE constraint failed: items.item_code");
  // The clash arises at the second price, after item C and its first price could have been
  // written; neither may remain.
  EXPECT_EQ(
      refuse("save_item_with_pricing", item("C", "x", {price(wash, 1), price(wash, 2)})),
      "UNIQUE constraint failed: item_service_prices.item_id, item_service_prices.service_id");
  EXPECT_EQ(refuse("save_item_with_pricing", item("D", "x", {price(999, 1)})),
            "FOREIGN KEY constraint failed");
  // An unknown id is refused instead of answering success without saving.
  for (const Json& prices : {Json::array(), Json::array({price(wash, -5)})}) {
    // Neither price list would store a row, so no foreign key can reveal that item 999 does not
    // exist; the save has to notice the missing item itself.
    Json ghost = item("G", "Ghost", prices);
    ghost["id"] = 999;
    EXPECT_EQ(refuse("save_item_with_pricing", ghost), "Query returned no rows");
  }
  EXPECT_EQ(items(), before);
  EXPECT_EQ(refuse("save_item_with_pricing", {{"itemCode", "x"}, {"name", "y"}}),
            "invalid args `prices` for command `save_item_with_pricing`: command "
            "save_item_with_pricing missing required key prices");
}

TEST_F(CatalogueCommandsTest, DeletesKeepPastOrders) {
  set_setting("tax_enabled", "false");
  const int64_t wash = service("Wash");
  const int64_t iron = service("Iron");
  const int64_t shirt =
      call("save_item_with_pricing", item("SH", "Shirt", {price(wash, 5), price(iron, 7)}));
  const int64_t coat = call("save_item_with_pricing", item("CO", "Coat", {price(wash, 9)}));
  const int64_t customer = add_customer("Amal", "+1");
  Json line_in = line(1, 5);
  // Linking the order line to the real item and service is what lets the later deletes show their
  // effect on a past order.
  line_in["item_id"] = shirt;
  line_in["service_id"] = wash;
  create(order_input(customer, Json::array({line_in})));

  EXPECT_TRUE(call("delete_service", {{"id", wash}}).is_null());
  // Deleting an id that does not exist answers null, just as a real delete does.
  EXPECT_TRUE(call("delete_service", {{"id", 999}}).is_null());
  EXPECT_EQ(items(), "CO:Coat[-]() SH:Shirt[-](Iron=7,) ");
  EXPECT_EQ(net("delete_service", {{"id", iron}}).body,
            "Command delete_service is not exposed over local network server");

  EXPECT_TRUE(net_ok("delete_item", {{"item_id", shirt}}).is_null());
  EXPECT_TRUE(call("delete_item", {{"itemId", 999}}).is_null());
  EXPECT_EQ(items(), "CO:Coat[-]() ");
  // The order line keeps its own copy of both names, while its links to the deleted rows become
  // null.
  EXPECT_EQ(scalar("SELECT item_name || ' ' || service_name || ' ' || IFNULL(item_id, 'null') || "
                   "' ' || IFNULL(service_id, 'null') FROM order_items"),
            "Shirt Wash null null");
  // Nothing is left over: the Wash prices of both items went with the service, and the shirt's
  // Iron price went with the shirt.
  EXPECT_EQ(count("item_service_prices"), 0);

  EXPECT_EQ(net("delete_item", {{"item_id", coat}}, signed_in(1, "CASHIER")).body,
            "Access Denied: Only Administrators are allowed to do this");
}

}  // namespace
}  // namespace qs::testing
