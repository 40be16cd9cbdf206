// A fresh shop database with an empty catalogue, reached through the two
// command doors, and the catalogue's items read back as one line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orders/orders_fixture.h"

namespace qs::testing {

class CatalogueTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    for (const char* table : {"item_service_prices", "items", "services", "item_categories"}) {
      sql(std::string("DELETE FROM ") + table);
    }
  }
  // "code:name[category](service=cents,...)" per item, in list order, the
  // prices by service id.
  std::string items() {
    std::string out;
    for (const Json& i : call("get_items")) {
      out += i["item_code"].get<std::string>() + ":" + i["name"].get<std::string>() + "[" +
             (i["category_name"].is_null() ? "-" : i["category_name"].get<std::string>()) + "](";
      std::vector<std::pair<int64_t, std::string>> prices;
      for (const Json& p : i["prices"]) {
        prices.emplace_back(p["service_id"], p["service_name"].get<std::string>() + "=" +
                                                 std::to_string(p["price_cents"].get<int64_t>()));
      }
      std::ranges::sort(prices);
      for (const auto& [id, text] : prices) out += text + ",";
      out += ") ";
    }
    return out;
  }
};

}  // namespace qs::testing
