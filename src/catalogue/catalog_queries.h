// Shared read routines of the catalogue: garment items with their category
// name and active per-service prices, and the category and service lists.
//
// Thread safety: they use only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::catalogue {

// One price of one item: what the item lists carry and what an item save
// takes (which ignores service_name).
struct ServicePriceInfo {
  int64_t service_id = 0;
  std::string service_name;
  int64_t price_cents = 0;
};
constexpr auto describe_record(std::type_identity<ServicePriceInfo>) {
  using R = ServicePriceInfo;
  return record<R>("ServicePriceInfo", field<&R::service_id>("service_id"),
                   field<&R::service_name>("service_name"), field<&R::price_cents>("price_cents"));
}

struct CatalogItem {
  int64_t id = 0;
  std::string item_code;
  std::string name;
  std::optional<int64_t> category_id;
  std::optional<std::string> category_name;  // null when the category is gone
  std::optional<std::string> image_path;
  std::optional<std::string> description;
  int64_t display_order = 0;
  bool is_active = true;
  std::vector<ServicePriceInfo> prices;  // active prices of existing services only
};
constexpr auto describe_record(std::type_identity<CatalogItem>) {
  using R = CatalogItem;
  return record<R>("CatalogItem", field<&R::id>("id"), field<&R::item_code>("item_code"),
                   field<&R::name>("name"), field<&R::category_id>("category_id"),
                   field<&R::category_name>("category_name"), field<&R::image_path>("image_path"),
                   field<&R::description>("description"), field<&R::display_order>("display_order"),
                   field<&R::is_active>("is_active"), field<&R::prices>("prices"));
}

// One category or one service.
struct CatalogListEntry {
  int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  int64_t display_order = 0;
  bool is_active = true;
};
constexpr auto describe_record(std::type_identity<CatalogListEntry>) {
  using R = CatalogListEntry;
  return record<R>("CatalogListEntry", field<&R::id>("id"), field<&R::name>("name"),
                   field<&R::description>("description"), field<&R::display_order>("display_order"),
                   field<&R::is_active>("is_active"));
}

// Every item, active or not, ordered by category display order (items
// without a category first), item display order and name, each with its
// active prices in the order they were written (a save writes them in the
// order the editor sent them). Returns the first database error; never a
// partial list.
Result<std::vector<CatalogItem>> query_catalog_items(const db::Connection& conn);

// Every category, or every service, active or not, by display order and
// then name (byte order).
Result<std::vector<CatalogListEntry>> list_categories(const db::Connection& conn);
Result<std::vector<CatalogListEntry>> list_services(const db::Connection& conn);

}  // namespace qs::catalogue
