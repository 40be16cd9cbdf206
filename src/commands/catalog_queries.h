// Shared read routines of the catalogue: garment items with their category
// name and active per-service prices, and the rows of the category and
// service lists.
//
// Thread safety: they use only the connection or statement passed in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::commands {

struct CatalogPrice {
  int64_t service_id = 0;
  std::string service_name;
  int64_t price_cents = 0;
};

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
  std::vector<CatalogPrice> prices;  // active prices of existing services only
};

struct CatalogListEntry {
  int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  int64_t display_order = 0;
  bool is_active = true;
};

void to_json(nlohmann::ordered_json& j, const CatalogPrice& p);
void to_json(nlohmann::ordered_json& j, const CatalogItem& item);
void to_json(nlohmann::ordered_json& j, const CatalogListEntry& e);

// Every item, active or not, ordered by category display order (items
// without a category first), item display order and name, each with its
// active prices. Returns the first database error; never a partial list.
Result<std::vector<CatalogItem>> query_catalog_items(const db::Connection& conn);

// Reads the remaining rows of `stmt` (id, name, description, display_order,
// is_active) as list entries. Returns the first row's error.
Result<std::vector<CatalogListEntry>> collect_catalog_list_rows(db::Statement& stmt);

}  // namespace qs::commands
