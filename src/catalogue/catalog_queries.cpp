#include "catalogue/catalog_queries.h"

#include <limits>

namespace qs::catalogue {
namespace {

// Flag columns must hold an integer within 32 bits; anything else is the
// reader's type error.
Result<bool> read_flag(const db::Statement& row, int col) {
  QS_ASSIGN_OR_RETURN(const int64_t v, row.get_int(col));
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    return Error{"Integral value out of range at index: " + std::to_string(col)};
  }
  return v != 0;
}

}  // namespace

Result<std::vector<CatalogItem>> query_catalog_items(const db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(
      auto items_stmt,
      db::Statement::prepare(
          conn,
          "SELECT i.id, i.item_code, i.name, i.category_id, ic.name, i.image_path, i.description, "
          "i.display_order, i.is_active FROM items i LEFT JOIN item_categories ic ON "
          "i.category_id = ic.id ORDER BY ic.display_order ASC, i.display_order ASC, i.name ASC"));
  std::vector<CatalogItem> items;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, items_stmt.step());
    if (!has_row) break;
    CatalogItem item;
    QS_ASSIGN_OR_RETURN(item.id, items_stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(item.item_code, items_stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(item.name, items_stmt.get_text(2));
    QS_ASSIGN_OR_RETURN(item.category_id, items_stmt.get_optional_int(3));
    QS_ASSIGN_OR_RETURN(item.category_name, items_stmt.get_optional_text(4));
    QS_ASSIGN_OR_RETURN(item.image_path, items_stmt.get_optional_text(5));
    QS_ASSIGN_OR_RETURN(item.description, items_stmt.get_optional_text(6));
    QS_ASSIGN_OR_RETURN(item.display_order, items_stmt.get_int(7));
    QS_ASSIGN_OR_RETURN(item.is_active, read_flag(items_stmt, 8));
    items.push_back(std::move(item));
  }

  QS_ASSIGN_OR_RETURN(auto prices_stmt,
                      db::Statement::prepare(conn,
                                             "SELECT p.service_id, s.name, p.price FROM "
                                             "item_service_prices p JOIN services s ON "
                                             "p.service_id = s.id WHERE p.item_id = ? AND "
                                             "p.is_active = 1"));
  for (CatalogItem& item : items) {
    prices_stmt.reset();
    QS_TRY(prices_stmt.bind(1, item.id));
    for (;;) {
      QS_ASSIGN_OR_RETURN(const bool has_row, prices_stmt.step());
      if (!has_row) break;
      CatalogPrice price;
      QS_ASSIGN_OR_RETURN(price.service_id, prices_stmt.get_int(0));
      QS_ASSIGN_OR_RETURN(price.service_name, prices_stmt.get_text(1));
      QS_ASSIGN_OR_RETURN(price.price_cents, prices_stmt.get_int(2));
      item.prices.push_back(std::move(price));
    }
  }
  return items;
}

Result<std::vector<CatalogListEntry>> collect_catalog_list_rows(db::Statement& stmt) {
  std::vector<CatalogListEntry> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    CatalogListEntry e;
    QS_ASSIGN_OR_RETURN(e.id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(e.name, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(e.description, stmt.get_optional_text(2));
    QS_ASSIGN_OR_RETURN(e.display_order, stmt.get_int(3));
    QS_ASSIGN_OR_RETURN(e.is_active, read_flag(stmt, 4));
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace qs::catalogue
