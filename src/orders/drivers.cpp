#include "orders/drivers.h"

#include "db/rows.h"

namespace qs::orders {

Result<std::vector<Driver>> get_drivers(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto drivers,
                      db::query_rows<Driver>(conn,
                                             "SELECT id, name, role FROM users WHERE LOWER(role) = "
                                             "'driver' AND is_active = 1 ORDER BY name ASC"));
  if (!drivers.empty()) return drivers;
  return db::query_rows<Driver>(
      conn, "SELECT id, name, role FROM users WHERE is_active = 1 ORDER BY name ASC");
}

}  // namespace qs::orders
