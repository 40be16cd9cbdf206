/*
 * Reads the active users once and narrows them to the drivers in memory, which keeps the query's
 * name order.
 */
#include "orders/drivers.h"

#include "core/roles.h"
#include "db/rows.h"

namespace qs::orders {

Result<std::vector<Driver>> get_drivers(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(
      auto active,
      db::query_rows<Driver>(
          conn, "SELECT id, name, role FROM users WHERE is_active = 1 ORDER BY name ASC"));
  std::vector<Driver> drivers;
  for (const Driver& user : active) {
    // Filtering here leaves the full list at hand for the fallback, without a second query.
    if (users::role_named(user.role) == users::kDriverRole) drivers.push_back(user);
  }
  return drivers.empty() ? active : drivers;
}

}  // namespace qs::orders
