// Changes to the catalogue: new categories and services, items saved with
// their prices, deletions.
//
// Every function runs inside the caller's transaction and never begins one;
// a failure returned part-way leaves writes that the caller rolls back.
// Failures carry the database's text (a taken name or item code gives the
// unique-constraint text, an unknown service the foreign-key text).
//
// Thread safety: they use only the connection passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalog_queries.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::catalogue {

// Inserts a category (a service) with the name and description as given,
// after every existing one in display order, created and updated at `now`.
// Returns its id.
Result<int64_t> insert_category(db::Connection& conn, const std::string& name,
                                const std::optional<std::string>& description,
                                const std::string& now);
Result<int64_t> insert_service(db::Connection& conn, const std::string& name,
                               const std::optional<std::string>& description,
                               const std::string& now);

struct ItemInput {
  std::optional<int64_t> id;  // absent: a new item
  std::string item_code;
  std::string name;
  std::optional<int64_t> category_id;
  std::optional<std::string> image_path;  // stored as given, never read
  std::optional<std::string> description;
};

// Inserts the item (no id) or updates its code, name, category, picture and
// description (id), then replaces all of its prices with the entries of
// `prices` whose price_cents is 0 or more. Returns the item's id. An id that
// names no item fails with "Query returned no rows"; a price beyond the bound
// of stored amounts with check_stored_amount's text (core/stored_values.h),
// within the caller's transaction.
Result<int64_t> save_item_with_pricing(db::Connection& conn, const ItemInput& item,
                                       const std::vector<ServicePriceInfo>& prices);

// Deletes the item with its prices (the service's prices first, then the
// service); an id that names no row deletes nothing and succeeds. Past
// order lines keep their own item and service names.
Status delete_item(db::Connection& conn, int64_t item_id);
Status delete_service(db::Connection& conn, int64_t service_id);

}  // namespace qs::catalogue
