// import_pricing_csv through both doors: columns, row messages, the price
// cells and the all-or-nothing unit.
#include "catalogue/catalogue_fixture.h"
#include "core/csv_reader.h"
#include "core/csv_text.h"
#include "core/import_summary.h"
#include "support/page_csv.h"

namespace qs::testing {
namespace {

class PricingImportTest : public CatalogueTest {
 protected:
  std::string import(const std::string& csv, int64_t operator_id = 1) {
    return invoke("import_pricing_csv", {{"csvContent", csv}, {"operatorId", operator_id}}).body;
  }
  std::string services() {
    std::string out;
    for (const Json& s : call("get_services")) out += "'" + s["name"].get<std::string>() + "' ";
    return out;
  }
};

TEST_F(PricingImportTest, HeaderOnlyCreatesServicesAndLogs) {
  EXPECT_EQ(import(" Category , ITEM_CODE ,Item Name,Wash,Items Code,,wash"),
            R"({"total_rows":0,"success_count":0,"skip_count":0,"error_count":0,)"
            R"("error_details":[]})");
  // Two headers that differ in case resolve to one service; an empty header
  // names a service whose name is empty.
  EXPECT_EQ(services(), "'Wash' 'Items Code' '' ");
  EXPECT_EQ(scalar("SELECT import_type || '|' || filename || '|' || total_rows || '|' || "
                   "error_details || '|' || imported_by FROM import_logs"),
            "PRICING|csv_upload.csv|0||1");
}

TEST_F(PricingImportTest, RecordsCellsAndMessages) {
  call("create_service", {{"name", "Iron"}});
  call("save_item_with_pricing",
       {{"itemCode", "sh1"}, {"name", "Old"}, {"imagePath", "p.png"}, {"prices", Json::array()}});
  const std::string csv =
      "\xEF\xBB\xBF"
      "Code,Name,Category,Wash,iron,WASH\r\n"
      "SH1,Shirt,Clothes,12.5,0,\n"
      "\n"
      ",NoCode,Clothes,1\n"
      "TR1,Trouser,,-3,,\"1.5\"\r"
      "CO1,Coat\n"
      "JK1,Jacket,clothes,0.285,,\n"
      "JK2,Jacket 2,Clothes,1e3,+2,  7  \n"
      "BAD,Bad,Clothes,1,abc,nan\n"
      "SH1,Shirt Again,Clothes,,,20\n"
      "DC1,Comma,Clothes,\"12,5\",,\n";
  const std::string messages =
      "Row 2: Skipped due to empty code or name.\n"
      "Row 3: Price \"-3\" for \"Wash\" is below zero and was not stored.\n"
      "Row 7: Price \"abc\" for \"iron\" is not an amount; write it like 12.50.\n"
      "Row 9: Price \"12,5\" for \"Wash\" is not an amount; write it like 12.50.";
  EXPECT_EQ(import(csv),
            R"({"total_rows":9,"success_count":6,"skip_count":1,"error_count":2,)"
            R"("error_details":["Row 2: Skipped due to empty code or name.",)"
            R"("Row 3: Price \"-3\" for \"Wash\" is below zero and was not stored.",)"
            R"("Row 7: Price \"abc\" for \"iron\" is not an amount; write it like 12.50.",)"
            R"("Row 9: Price \"12,5\" for \"Wash\" is not an amount; write it like 12.50."]})");
  // The second Wash column wins; a decimal comma is not an amount; a negative
  // price sets nothing but is noted, while the record's other prices stand;
  // the stored code keeps its letter case; a record too
  // short for the category is put into "Others"; a record with a cell that
  // is not an amount writes nothing at all.
  EXPECT_EQ(items(),
            "TR1:Trouser[-](Wash=150,) JK1:Jacket[Clothes](Wash=28,) "
            "JK2:Jacket 2[Clothes](Iron=200,Wash=700,) "
            "sh1:Shirt Again[Clothes](Iron=0,Wash=2000,) CO1:Coat[Others]() ");
  EXPECT_EQ(scalar("SELECT image_path FROM items WHERE item_code = 'sh1'"), "p.png");
  EXPECT_EQ(scalar("SELECT error_details FROM import_logs"), messages);

  // Re-importing without a category column clears the category.
  net_ok("import_pricing_csv",
         {{"csv_content", "item code,item name\nJK1,Jacket\n"}, {"operator_id", 1}});
  EXPECT_EQ(scalar("SELECT IFNULL(category_id, 'null') FROM items WHERE item_code = 'JK1'"),
            "null");
}

TEST_F(PricingImportTest, RefusalsWriteNothing) {
  for (const char* csv : {"", "Item Codes,Item Name\nA,B", "Code,Wash\nA,1"}) {
    EXPECT_EQ(import(csv), "CSV must contain at least 'Item Code' and 'Item Name' columns.") << csv;
  }
  // A failure after the start undoes the whole import, services included.
  EXPECT_EQ(import("Code,Name,Category,Wash\nA,Alpha,Clothes,1\n", 999),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("items") + count("services") + count("item_categories") + count("import_logs"),
            0);
  EXPECT_EQ(net("import_pricing_csv", {{"csv_content", "x"}}).body, "missing field `operator_id`");

  // A header whose quote never closes, or a service name past the limit,
  // creates no service and no column.
  EXPECT_EQ(import("Item Code,Item Name,\"Wash,Iron\r\nC1,Shirt,5,6\r\nC2,Coat,7,8\r\n"),
            "CSV header error: " + unterminated_quote_text(1));
  const std::string long_header(kMaxImportedNameChars + 1, 'W');
  EXPECT_EQ(import("Code,Name," + long_header + "\nA,Alpha,1\n"),
            "The column \"" + long_header.substr(0, 40) +
                "...\" is longer than 200 characters and cannot name a service. Nothing was "
                "imported.");
  EXPECT_EQ(count("items") + count("services") + count("item_categories") + count("import_logs"),
            0);
}

TEST_F(PricingImportTest, RecordsThatCannotBeReadAreReportedAndWriteNothing) {
  const std::string long_name(kMaxImportedNameChars + 1, 'n');
  Json summary = call(
      "import_pricing_csv",
      {{"csvContent", "Code,Name,Wash\nA,Alpha,1\nL," + long_name + ",2\n\"B,Beta,2\nC,Gamma,3\n"},
       {"operatorId", 1}});
  EXPECT_EQ(summary["error_details"],
            Json::array({"Row 2: Item name is longer than 200 characters.",
                         "Row 3: Failed to read record: " + unterminated_quote_text(4)}));
  EXPECT_EQ(summary["success_count"], 1);
  EXPECT_EQ(items(), "A:Alpha[-](Wash=100,) ");
}

// A decimal comma outside quotes splits a price in two, and every later
// cell moves one column on: such a record writes nothing and its row says
// why, where empty cells past the header (trailing commas) are nothing.
TEST_F(PricingImportTest, TextPastTheHeaderIsNotedAndWritesNothing) {
  Json summary =
      call("import_pricing_csv",
           {{"csvContent", "Code,Name,Wash,Iron\nA,Alpha,3,12,5\nB,Beta,12,5,8\nC,Gamma,3,4,,\n"},
            {"operatorId", 1}});
  const std::string moved =
      ") stands past the header's columns: a comma inside a cell that is not in double quotes "
      "moves the cells after it one column on, so nothing of this record was imported; write "
      "amounts like 12.50 and put a cell that holds a comma in double quotes";
  EXPECT_EQ(summary["error_details"],
            Json::array({"Row 1: Failed to read record: cell 5 (\"5\"" + moved,
                         "Row 2: Failed to read record: cell 5 (\"8\"" + moved}));
  EXPECT_EQ(summary["error_count"], 2);
  EXPECT_EQ(summary["success_count"], 1);
  EXPECT_EQ(items(), "C:Gamma[-](Wash=300,Iron=400,) ");
}

// The price list the program writes equals the page's CSV of the catalogue
// it holds (ui/catalogue/pricingLogic.ts): every service's name as a
// header, per item its category or empty, code, name and each service's
// price in units or empty; and it reads back as the same catalogue.
TEST_F(PricingImportTest, ExportIsThePagesCsvOfTheCatalogueAndReadsBack) {
  TempDir out;
  const std::string empty = (out.path() / "empty.csv").string();
  EXPECT_EQ(refuse("export_pricing_csv", {{"path", empty}}), "No items available to export.");
  EXPECT_FALSE(std::filesystem::exists(empty));
  ASSERT_NE(import("Category,Item Code,Item Name,Wash,=Press\n"
                   "Shirts,SH1,\"Shirt, long\",5.00,10.05\n"
                   ",=CODE,-Coat,,0.01\n"
                   "Shirts,SH2,\"Kandura \"\"white\"\"\",12.5,\n")
                .find(R"("success_count":3)"),
            std::string::npos);
  call("create_service", {{"name", "Dry"}});
  std::vector<std::vector<std::string>> lines(1, {"Category", "Item Code", "Item Name"});
  const Json services = call("get_services");
  for (const Json& s : services) lines[0].push_back(s["name"]);
  for (const Json& i : call("get_items")) {
    std::vector<std::string>& cells = lines.emplace_back();
    cells = {i["category_name"].is_null() ? "" : i["category_name"].get<std::string>(),
             i["item_code"], i["name"]};
    for (const Json& s : services) {
      std::string price;
      for (const Json& p : i["prices"]) {
        if (p["service_id"] != s["id"]) continue;
        price = cents_decimal_text(p["price_cents"].get<int64_t>());
        break;
      }
      cells.push_back(price);
    }
  }
  const std::filesystem::path file = out.path() / "pricing_export.csv";
  EXPECT_TRUE(call("export_pricing_csv", {{"path", file.string()}}).is_null());
  EXPECT_EQ(file_text(file), page_csv(lines));
  EXPECT_EQ(net("export_pricing_csv", {{"path", file.string()}}).status, 400);

  // The formula guard's apostrophes aside, the file is the import's layout.
  const std::string before = items();
  std::string text = file_text(file);
  for (const char* guarded : {"'=", "'-"}) {
    for (size_t at = text.find(guarded); at != std::string::npos; at = text.find(guarded, at)) {
      text.erase(at, 1);
    }
  }
  EXPECT_NE(import(text).find(R"("success_count":3)"), std::string::npos);
  EXPECT_EQ(items(), before);
}

}  // namespace
}  // namespace qs::testing
