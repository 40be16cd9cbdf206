/*
 * Fills a database with the built-in categories, services, items and prices. seed_catalogue writes
 * the categories and services first, because items and prices refer to them by ids that are looked
 * up by name in those tables. The number of rows in items then decides whether the built-in items
 * are written and whether older ones are removed before that. catalogue_seed_needed asks the same
 * questions in the same order without writing.
 */
#include "db/catalogue_seed.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "db/builtin_catalogue.h"
#include "db/query_value.h"

namespace qs::db {
namespace {

// Below this many items the catalogue counts as not built up by the shop, and
// the built-in items are written (again).
constexpr int64_t kBuiltUpItemCount = 50;

// The statement must take its parameters in the order name, display order, created, updated.
// Positions count from 0, so the twelve names get 0 to 11.
Status insert_named_rows(Connection& conn, std::string_view sql,
                         const std::array<std::string_view, 12>& names,
                         const std::string& timestamp) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  for (size_t position = 0; position < names.size(); ++position) {
    QS_TRY(stmt.bind_all(names[position], static_cast<int64_t>(position), timestamp, timestamp));
    QS_TRY(stmt.execute());
    stmt.reset();
  }
  return Status::Ok();
}

std::optional<int64_t> find_id(const std::vector<NameId>& list, std::string_view name) {
  for (const NameId& entry : list) {
    if (entry.name == name) return entry.id;
  }
  return std::nullopt;
}

// Expects the categories and services to be in place and the built-in item codes to be free, as a
// refused insert ends the run. Both name lists are read once and then searched in memory for each
// item and price.
Status write_builtin_items(Connection& conn, const std::string& timestamp) {
  QS_ASSIGN_OR_RETURN(auto category_query,
                      Statement::prepare(conn, "SELECT id, name FROM item_categories;"));
  QS_ASSIGN_OR_RETURN(auto service_query,
                      Statement::prepare(conn, "SELECT id, name FROM services;"));
  const std::vector<NameId> categories = load_name_id_map(category_query);
  const std::vector<NameId> services = load_name_id_map(service_query);

  QS_ASSIGN_OR_RETURN(
      auto insert_item,
      Statement::prepare(conn,
                         "INSERT INTO items (item_code, name, category_id, image_path, "
                         "description, display_order, is_active, created_at, updated_at)\n"
                         "      VALUES (?, ?, ?, ?, ?, 0, 1, ?, ?);"));
  QS_ASSIGN_OR_RETURN(auto insert_price,
                      Statement::prepare(conn,
                                         "INSERT INTO item_service_prices (item_id, service_id, "
                                         "price, is_active, created_at, updated_at)\n"
                                         "      VALUES (?, ?, ?, 1, ?, ?);"));
  for (const SeedItem& item : builtin_items()) {
    // An unknown category does not skip the item: the empty result of find_id is bound as it is,
    // unlike an unknown service below.
    QS_TRY(insert_item.bind_all(item.item_code, item.name, find_id(categories, item.category_name),
                                item.image_path, item.description, timestamp, timestamp));
    QS_TRY(insert_item.execute());
    insert_item.reset();
    // Read before the prices go in, because each price insert changes the connection's last rowid.
    const int64_t item_id = conn.last_insert_rowid();
    for (const SeedPrice& price : item.prices) {
      const std::optional<int64_t> service_id = find_id(services, price.service_name);
      if (!service_id) continue;
      QS_TRY(insert_price.bind_all(item_id, *service_id, static_cast<int64_t>(price.cents),
                                   timestamp, timestamp));
      QS_TRY(insert_price.execute());
      insert_price.reset();
    }
  }
  return Status::Ok();
}

}  // namespace

std::vector<NameId> load_name_id_map(Statement& stmt) {
  std::vector<NameId> list;
  while (true) {
    const Result<bool> has_row = stmt.step();
    if (!has_row.ok() || !*has_row) break;
    Result<int64_t> id = stmt.get_int(0);
    Result<std::string> name = stmt.get_text(1);
    if (id.ok() && name.ok()) list.push_back({*id, std::move(*name)});
  }
  return list;
}

// OR IGNORE skips a row that a constraint refuses, so leaving an existing name alone rests on
// names being unique in both tables.
Status insert_builtin_categories_and_services(Connection& conn, const std::string& timestamp) {
  QS_TRY(insert_named_rows(conn,
                           "INSERT OR IGNORE INTO item_categories (name, display_order, "
                           "created_at, updated_at) VALUES (?, ?, ?, ?);",
                           builtin_category_names, timestamp));
  return insert_named_rows(conn,
                           "INSERT OR IGNORE INTO services (name, display_order, created_at, "
                           "updated_at) VALUES (?, ?, ?, ?);",
                           builtin_service_names, timestamp);
}

bool catalogue_seed_needed(const Connection& conn) {
  for (const auto& [table, names] : {std::pair{"item_categories", &builtin_category_names},
                                     std::pair{"services", &builtin_service_names}}) {
    for (const std::string_view name : *names) {
      const Result<int64_t> found =
          query_int(conn, std::string("SELECT count(*) FROM ") + table + " WHERE name = ?;", name);
      if (!found.ok() || *found == 0) return true;
    }
  }
  const Result<int64_t> items = query_int(conn, "SELECT count(*) FROM items;");
  // Uses the same limit as seed_catalogue, so 49 items give true and 50 give false; the two must
  // change together.
  return !items.ok() || *items < kBuiltUpItemCount;
}

Status seed_catalogue(Connection& conn) {
  const std::string timestamp = format_rfc3339_utc(now_utc());
  QS_TRY(insert_builtin_categories_and_services(conn, timestamp));

  // An unreadable count is taken as an empty catalogue: writing the built-in
  // items is the safe side, as a code that exists makes the insert fail.
  const Result<int64_t> counted = query_int(conn, "SELECT count(*) FROM items;");
  const int64_t item_count = counted.ok() ? *counted : 0;
  if (item_count >= kBuiltUpItemCount) return Status::Ok();
  // Prices go first, because their delete finds them through the item rows that the second delete
  // removes. With 30 items, 10 of them coded ITEM-, those 10 go and the other 20 stay.
  if (item_count > 0) {
    // LIKE ignores ASCII case, so "item-7" counts as built-in too.
    QS_TRY(execute_sql(conn,
                       "DELETE FROM item_service_prices WHERE item_id IN "
                       "(SELECT id FROM items WHERE item_code LIKE 'ITEM-%');"));
    QS_TRY(execute_sql(conn, "DELETE FROM items WHERE item_code LIKE 'ITEM-%';"));
  }
  return write_builtin_items(conn, timestamp);
}

}  // namespace qs::db
