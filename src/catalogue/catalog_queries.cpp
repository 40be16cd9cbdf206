#include "catalogue/catalog_queries.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "db/query_value.h"
#include "db/rows.h"

namespace qs::catalogue {
namespace {

struct ItemPrice {
  int64_t item_id = 0;
  int64_t service_id = 0;
  std::string service_name;
  int64_t price_cents = 0;
};
constexpr auto describe_record(std::type_identity<ItemPrice>) {
  using R = ItemPrice;
  return record<R>("ItemPrice", field<&R::item_id>("item_id"), field<&R::service_id>("service_id"),
                   field<&R::service_name>("service_name"), field<&R::price_cents>("price_cents"));
}

// Every entry of one of the two list tables (item_categories, services):
// both hold the same columns and list in the same order.
Result<std::vector<CatalogListEntry>> list_entries(const db::Connection& conn,
                                                   std::string_view table) {
  return db::query_rows<CatalogListEntry>(
      conn, "SELECT id, name, description, IFNULL(display_order, 0), IFNULL(is_active, 1) FROM " +
                std::string(table) + " ORDER BY display_order ASC, name ASC");
}

}  // namespace

Result<std::vector<CatalogItem>> query_catalog_items(const db::Connection& conn) {
  // The lists are sized up front from their counts (read in the same
  // transaction): ten thousand items grown by doubling would be written
  // to fresh memory three times over and moved each time.
  QS_ASSIGN_OR_RETURN(const int64_t item_count, db::query_int(conn, "SELECT count(*) FROM items"));
  QS_ASSIGN_OR_RETURN(
      auto items,
      db::query_rows_bound<CatalogItem>(
          conn,
          "SELECT i.id, i.item_code, i.name, i.category_id, ic.name, i.image_path, i.description, "
          "IFNULL(i.display_order, 0), IFNULL(i.is_active, 1) FROM items i LEFT JOIN "
          "item_categories ic ON "
          "i.category_id = ic.id ORDER BY ic.display_order ASC, i.display_order ASC, i.name ASC",
          {}, static_cast<size_t>(item_count)));
  // One pass over every price instead of a question per item: a catalogue of
  // thousands of items opens in one read of the price index.
  QS_ASSIGN_OR_RETURN(
      const int64_t price_count,
      db::query_int(conn, "SELECT count(*) FROM item_service_prices WHERE is_active = 1"));
  QS_ASSIGN_OR_RETURN(const auto prices,
                      db::query_rows_bound<ItemPrice>(
                          conn,
                          "SELECT p.item_id, p.service_id, s.name, p.price FROM "
                          "item_service_prices p JOIN services s ON p.service_id = s.id "
                          "WHERE p.is_active = 1 ORDER BY p.item_id, p.id",
                          {}, static_cast<size_t>(price_count)));
  std::unordered_map<int64_t, CatalogItem*> by_id;
  by_id.reserve(items.size());
  for (CatalogItem& item : items) by_id.emplace(item.id, &item);
  for (const ItemPrice& p : prices) {
    const auto found = by_id.find(p.item_id);
    if (found == by_id.end()) continue;  // an item deleted between the two reads
    found->second->prices.push_back({p.service_id, p.service_name, p.price_cents});
  }
  return items;
}

Result<std::vector<CatalogListEntry>> list_categories(const db::Connection& conn) {
  return list_entries(conn, "item_categories");
}

Result<std::vector<CatalogListEntry>> list_services(const db::Connection& conn) {
  return list_entries(conn, "services");
}

}  // namespace qs::catalogue
