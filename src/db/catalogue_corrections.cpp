#include "db/catalogue_corrections.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "db/builtin_catalogue.h"
#include "db/query_value.h"

namespace qs::db {
namespace {

struct Rename {
  std::string_view item_code;
  std::string_view name;
  std::string_view image_path;
  std::string_view category_name;
};

// The built-in items ITEM-104 to ITEM-120 were reshuffled after the first
// catalogue shipped: these are their current names, pictures and categories.
constexpr std::array<Rename, 17> kRenames = {{
    {"ITEM-104", "Muffler / Scarf", "/assets/garments/item_105.webp", "Woolen & Leather"},
    {"ITEM-105", "Woolen Beanie Cap", "/assets/garments/item_106.webp", "Woolen & Leather"},
    {"ITEM-106", "Leather Gloves", "/assets/garments/item_107.webp", "Woolen & Leather"},
    {"ITEM-107", "Formal Leather Shoes / Boots", "/assets/garments/item_108.webp",
     "Footwear & Accessories"},
    {"ITEM-108", "Sneakers / Sports Shoes", "/assets/garments/item_109.webp",
     "Footwear & Accessories"},
    {"ITEM-109", "Leather Sandals / Slippers", "/assets/garments/item_110.webp",
     "Footwear & Accessories"},
    {"ITEM-110", "Handbag / Purse", "/assets/garments/item_111.webp", "Footwear & Accessories"},
    {"ITEM-111", "Travel Backpack / Luggage", "/assets/garments/item_118.webp",
     "Footwear & Accessories"},
    {"ITEM-112", "Leather Belt", "/assets/garments/item_119.webp", "Footwear & Accessories"},
    {"ITEM-113", "Teddy Bear / Plush Toy", "/assets/garments/item_120.webp", "Woolen & Leather"},
    {"ITEM-114", "Carpet / Rug (Per Sqm)", "/assets/garments/item_121.webp",
     "Footwear & Accessories"},
    {"ITEM-115", "Hotel Bedsheet (White)", "/assets/garments/item_112.webp", "Commercial Linen"},
    {"ITEM-116", "Hotel Bath Towel", "/assets/garments/item_113.webp", "Commercial Linen"},
    {"ITEM-117", "Chef Coat", "/assets/garments/item_114.webp", "Commercial Linen"},
    {"ITEM-118", "Chef Apron / Kitchen Towel", "/assets/garments/item_115.webp",
     "Commercial Linen"},
    {"ITEM-119", "Waiter Uniform / Vest", "/assets/garments/item_116.webp", "Commercial Linen"},
    {"ITEM-120", "Restaurant Table Cloth", "/assets/garments/item_117.webp", "Commercial Linen"},
}};

struct Addition {
  std::string_view item_code;
  std::string_view name;
  std::string_view category_name;
  std::string_view image_path;
  std::string_view description;
};

constexpr std::array<Addition, 3> kAdditions = {{
    {"ITEM-121", "Cotton Socks (Pair)", "Footwear & Accessories", "/assets/garments/item_122.webp",
     "Cotton Crew Socks Pair"},
    {"ITEM-122", "Handkerchief / Kerchief Set", "Footwear & Accessories",
     "/assets/garments/item_099.webp", "Cotton Handkerchief Set"},
    {"ITEM-123", "Sportswear / Tracksuit Set", "Men's Wear", "/assets/garments/item_038.webp",
     "Athletic Activewear Tracksuit"},
}};

constexpr int kFirstRenamedItem = 104;
constexpr int kLastPicturedItem = 120;
constexpr int64_t kAddedItemPriceCents = 400;

// The current picture of ITEM-001 to ITEM-103 is the one the seed writes;
// the renamed items have moved to new pictures.
std::string_view current_picture(int number) {
  if (number < kFirstRenamedItem) return builtin_items()[number - 1].image_path;
  return kRenames[number - kFirstRenamedItem].image_path;
}

std::optional<int64_t> category_id(const Connection& conn, std::string_view name) {
  const Result<int64_t> id =
      query_int(conn, "SELECT id FROM item_categories WHERE name = ?1;", name);
  if (!id.ok()) return std::nullopt;
  return *id;
}

std::string item_code(int number) {
  char code[16];
  std::snprintf(code, sizeof code, "ITEM-%03d", number);
  return code;
}

// Each correction updates only the items that differ from the current
// catalogue, so the same condition tells a start whether there is anything
// to write at all.
// LIKE ignores case and REPLACE does not: a ".PNG" picture stays as it is.
constexpr std::string_view kPngPicture =
    "image_path LIKE '%.png' AND REPLACE(image_path, '.png', '.webp') <> image_path";
// ?1 the picture, ?2 the item code.
constexpr std::string_view kStalePicture = "item_code = ?2 AND image_path IS NOT ?1";
// ?1 the name, ?2 the picture, ?3 the category id, ?4 the item code.
constexpr std::string_view kStaleRename =
    "item_code = ?4 AND (name IS NOT ?1 OR image_path IS NOT ?2 OR category_id IS NOT ?3)";

// How many items meet `where`; -1 when that cannot be read, which counts as
// both "some differ" and "one is missing", so the start writes.
template <typename... Args>
int64_t count_items(const Connection& conn, std::string_view where, const Args&... args) {
  const Result<int64_t> count =
      query_int(conn, "SELECT count(*) FROM items WHERE " + std::string(where), args...);
  return count.ok() ? *count : -1;
}

Status set_pictures(Connection& conn) {
  QS_TRY(execute_sql(conn,
                     "UPDATE items SET image_path = REPLACE(image_path, '.png', '.webp') "
                     "WHERE " +
                         std::string(kPngPicture)));
  QS_ASSIGN_OR_RETURN(auto update, Statement::prepare(conn,
                                                      "UPDATE items SET image_path = ?1 "
                                                      "WHERE " +
                                                          std::string(kStalePicture)));
  for (int number = 1; number <= kLastPicturedItem; ++number) {
    QS_TRY(update.bind_all(current_picture(number), item_code(number)));
    QS_TRY(update.execute());
    update.reset();
  }
  return Status::Ok();
}

Status rename_items(Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto update,
                      Statement::prepare(conn,
                                         "UPDATE items SET name = ?1, image_path = ?2, "
                                         "category_id = ?3 WHERE " +
                                             std::string(kStaleRename)));
  for (const Rename& rename : kRenames) {
    QS_TRY(update.bind_all(rename.name, rename.image_path, category_id(conn, rename.category_name),
                           rename.item_code));
    QS_TRY(update.execute());
    update.reset();
  }
  return Status::Ok();
}

// Failures are dropped: a missing extra item must not stop the program's
// start. The exception is a failure after which SQLite rolled back the
// caller's transaction (a full disk, an I/O error): what follows would be
// written outside it, so that failure is returned.
Status add_missing_item(Connection& conn, const Addition& addition, const std::string& timestamp) {
  const bool in_transaction = sqlite3_get_autocommit(conn.handle()) == 0;
  auto dropped = [&](const Error& error) -> Status {
    if (in_transaction && sqlite3_get_autocommit(conn.handle()) != 0) return error;
    return Status::Ok();
  };
  const Result<int64_t> inserted = execute(
      conn,
      "INSERT OR IGNORE INTO items (item_code, name, category_id, image_path, description, "
      "display_order, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, 1, ?, ?);",
      addition.item_code, addition.name, category_id(conn, addition.category_name),
      addition.image_path, addition.description, timestamp, timestamp);
  if (!inserted.ok()) return dropped(inserted.error());
  if (*inserted != 1) return Status::Ok();
  const int64_t item_id = conn.last_insert_rowid();
  const Result<int64_t> service_id = query_int(conn, "SELECT id FROM services LIMIT 1;");
  if (!service_id.ok()) return dropped(service_id.error());
  const Result<int64_t> priced =
      execute(conn,
              "INSERT OR IGNORE INTO item_service_prices (item_id, service_id, price, is_active, "
              "created_at, updated_at) VALUES (?, ?, ?, 1, ?, ?);",
              item_id, *service_id, kAddedItemPriceCents, timestamp, timestamp);
  return priced.ok() ? Status::Ok() : dropped(priced.error());
}

}  // namespace

Status apply_catalogue_corrections(Connection& conn) {
  QS_TRY(set_pictures(conn));
  QS_TRY(rename_items(conn));
  const std::string timestamp = format_rfc3339_utc(now_utc());
  for (const Addition& addition : kAdditions) QS_TRY(add_missing_item(conn, addition, timestamp));
  return Status::Ok();
}

bool catalogue_corrections_needed(const Connection& conn) {
  if (count_items(conn, kPngPicture) != 0) return true;
  for (int number = 1; number <= kLastPicturedItem; ++number) {
    if (count_items(conn, kStalePicture, current_picture(number), item_code(number)) != 0) {
      return true;
    }
  }
  for (const Rename& rename : kRenames) {
    if (count_items(conn, kStaleRename, rename.name, rename.image_path,
                    category_id(conn, rename.category_name), rename.item_code) != 0) {
      return true;
    }
  }
  for (const Addition& addition : kAdditions) {
    if (count_items(conn, "item_code = ?", addition.item_code) <= 0) return true;
  }
  return false;
}

}  // namespace qs::db
