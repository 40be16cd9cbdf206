#include "catalogue/catalog_queries.h"

#include "db/rows.h"

namespace qs::catalogue {

Result<std::vector<CatalogItem>> query_catalog_items(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(
      auto items,
      db::query_rows<CatalogItem>(
          conn,
          "SELECT i.id, i.item_code, i.name, i.category_id, ic.name, i.image_path, i.description, "
          "i.display_order, i.is_active FROM items i LEFT JOIN item_categories ic ON "
          "i.category_id = ic.id ORDER BY ic.display_order ASC, i.display_order ASC, i.name ASC"));
  QS_ASSIGN_OR_RETURN(
      auto prices, db::Statement::prepare(conn,
                                          "SELECT p.service_id, s.name, p.price FROM "
                                          "item_service_prices p JOIN services s ON p.service_id = "
                                          "s.id WHERE p.item_id = ? AND p.is_active = 1"));
  for (CatalogItem& item : items) {
    prices.reset();
    QS_TRY(prices.bind_all(item.id));
    QS_ASSIGN_OR_RETURN(item.prices, db::collect_rows<ServicePriceInfo>(prices));
  }
  return items;
}

Result<std::vector<CatalogListEntry>> list_categories(const db::Connection& conn) {
  return db::query_rows<CatalogListEntry>(
      conn,
      "SELECT id, name, description, display_order, is_active FROM item_categories ORDER BY "
      "display_order ASC, name ASC");
}

Result<std::vector<CatalogListEntry>> list_services(const db::Connection& conn) {
  return db::query_rows<CatalogListEntry>(
      conn,
      "SELECT id, name, description, display_order, is_active FROM services ORDER BY "
      "display_order ASC, name ASC");
}

}  // namespace qs::catalogue
