/*
 * Writes categories, services and items with their prices through the caller's connection. Both
 * list inserts share insert_entry and differ only in their SQL, while an item save updates or
 * inserts the item row and then rebuilds its price rows from nothing. Each public function takes
 * several steps or leaves its write open to rollback, so the caller must begin the transaction
 * first and undo it on any error.
 */
#include "catalogue/catalogue_changes.h"

#include <cassert>

#include "core/clock.h"
#include "core/stored_values.h"

namespace qs::catalogue {

namespace {

// The display order is computed inside the INSERT, so taking the next
// number and using it is one step.
constexpr const char* kInsertCategorySql =
    "INSERT INTO item_categories (name, description, display_order, created_at, updated_at) "
    "VALUES (?, ?, (SELECT COALESCE(MAX(display_order), 0) + 1 FROM item_categories), ?, ?)";
// MAX over an empty table is null, which COALESCE turns into 0, so the first service gets 1. With
// orders 3 and 7 stored, the next gets 8: gaps are not filled.
constexpr const char* kInsertServiceSql =
    "INSERT INTO services (name, description, display_order, created_at, updated_at) VALUES (?, "
    "?, (SELECT COALESCE(MAX(display_order), 0) + 1 FROM services), ?, ?)";

Result<int64_t> insert_entry(db::Connection& conn, const char* sql, const std::string& name,
                             const std::optional<std::string>& description,
                             const std::string& now) {
  // `now` is bound twice, for created_at and updated_at. The id is read straight after, since
  // another insert on this connection would change it.
  QS_TRY(db::execute(conn, sql, name, description, now, now));
  return conn.last_insert_rowid();
}

}  // namespace

Result<int64_t> insert_category(db::Connection& conn, const std::string& name,
                                const std::optional<std::string>& description,
                                const std::string& now) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  return insert_entry(conn, kInsertCategorySql, name, description, now);
}

Result<int64_t> insert_service(db::Connection& conn, const std::string& name,
                               const std::optional<std::string>& description,
                               const std::string& now) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  return insert_entry(conn, kInsertServiceSql, name, description, now);
}

Result<int64_t> save_item_with_pricing(db::Connection& conn, const ItemInput& item,
                                       const std::vector<ServicePriceInfo>& prices) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  const std::string now = format_rfc3339_utc(now_utc());
  int64_t id = 0;
  if (item.id) {
    // Only these columns change: the item keeps its display order, active flag and created_at.
    QS_ASSIGN_OR_RETURN(const int64_t changed,
                        db::execute(conn,
                                    "UPDATE items SET item_code = ?, name = ?, category_id = ?, "
                                    "image_path = ?, description = ?, updated_at = ? WHERE id = ?",
                                    item.item_code, item.name, item.category_id, item.image_path,
                                    item.description, now, *item.id));
    // Answering success for an item that does not exist would tell the
    // page its prices were saved.
    if (changed == 0) return Error{db::kNoRowsText};
    id = *item.id;
  } else {
    QS_TRY(db::execute(conn,
                       "INSERT INTO items (item_code, name, category_id, image_path, description, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       item.item_code, item.name, item.category_id, item.image_path,
                       item.description, now, now));
    id = conn.last_insert_rowid();
  }
  // The old prices all go first, so a service left out of `prices` loses its price. If services 1,
  // 2 and 3 had prices and the call brings 500 for 1 and -1 for 2, only the row for 1 remains.
  QS_TRY(db::execute(conn, "DELETE FROM item_service_prices WHERE item_id = ?", id));
  QS_ASSIGN_OR_RETURN(
      auto insert, db::Statement::prepare(conn,
                                          "INSERT INTO item_service_prices (item_id, service_id, "
                                          "price, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"));
  for (const ServicePriceInfo& p : prices) {
    // A negative price means "not offered": the item has no row for it.
    if (p.price_cents < 0) continue;
    // This can fail after the old prices are deleted and some new ones written; only the caller's
    // rollback brings the old ones back. A price of 0 is stored like any other.
    QS_TRY(check_stored_amount("item_service_prices", "price", p.price_cents));
    // SQLite takes no new bindings on a statement that has been stepped until it is reset.
    insert.reset();
    QS_TRY(insert.bind_all(id, p.service_id, p.price_cents, now, now));
    QS_TRY(insert.execute());
  }
  return id;
}

Status delete_item(db::Connection& conn, int64_t item_id) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  // The prices go first so that no price row is left naming a deleted item.
  QS_TRY(db::execute(conn, "DELETE FROM item_service_prices WHERE item_id = ?", item_id));
  QS_TRY(db::execute(conn, "DELETE FROM items WHERE id = ?", item_id));
  return Status::Ok();
}

Status delete_service(db::Connection& conn, int64_t service_id) {
  assert(conn.in_transaction() && "runs inside the caller's transaction");
  // The price table's reference to services restricts deletion.
  QS_TRY(db::execute(conn, "DELETE FROM item_service_prices WHERE service_id = ?", service_id));
  QS_TRY(db::execute(conn, "DELETE FROM services WHERE id = ?", service_id));
  return Status::Ok();
}

}  // namespace qs::catalogue
