// The catalogue a new shop starts with: 12 item categories, 12 services and
// 121 garment items with their prices in cents.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qs::db {

struct SeedPrice {
  std::string_view service_name;
  int32_t cents;
};

struct SeedItem {
  std::string_view item_code;  // "ITEM-" and three digits
  std::string_view name;
  std::string_view category_name;
  std::string_view image_path;
  std::string_view description;
  std::vector<SeedPrice> prices;  // in the order they are written
};

// In display order: an entry's position is its display_order.
extern const std::array<std::string_view, 12> builtin_category_names;
extern const std::array<std::string_view, 12> builtin_service_names;

// ITEM-001 to ITEM-121 in code order. Thread-safe (built on first use).
const std::vector<SeedItem>& builtin_items();

}  // namespace qs::db
