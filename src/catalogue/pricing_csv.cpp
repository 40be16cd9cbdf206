/*
 * Turns the catalogue into a price matrix, one line per item and one column per service, by
 * matching each item's prices to the service list by id and handing every line to CsvPieces as it
 * is built.
 */
#include "catalogue/pricing_csv.h"

#include <string>
#include <vector>

#include "catalogue/catalog_queries.h"

namespace qs::catalogue {

Status pricing_csv(const db::Connection& conn, const CsvTake& take) {
  QS_ASSIGN_OR_RETURN(const std::vector<CatalogItem> items, query_catalog_items(conn));
  if (items.empty()) return Error{kNoItemsToExportText};
  QS_ASSIGN_OR_RETURN(const std::vector<CatalogListEntry> services, list_services(conn));
  CsvPieces csv(take);
  std::vector<std::string> cells = {"Category", "Item Code", "Item Name"};
  for (const CatalogListEntry& s : services) cells.push_back(s.name);
  QS_TRY(csv.line(cells));
  for (const CatalogItem& item : items) {
    cells = {item.category_name.value_or(""), item.item_code, item.name};
    for (const CatalogListEntry& s : services) {
      // Stays empty when the item has no price for the service, yet is still added, so that later
      // prices keep under their own headers. A price of 1250 cents is written as 12.50.
      std::string price;
      // The item's first price of the service, as the screen finds it.
      for (const ServicePriceInfo& p : item.prices) {
        if (p.service_id != s.id) continue;
        price = cents_decimal_text(p.price_cents);
        break;
      }
      cells.push_back(std::move(price));
    }
    QS_TRY(csv.line(cells));
  }
  return csv.finish();
}

}  // namespace qs::catalogue
