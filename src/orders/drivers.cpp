#include "orders/drivers.h"

#include "db/database.h"

namespace qs::orders {
namespace {

Result<std::vector<Driver>> query_drivers(const db::Connection& conn, const char* sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  std::vector<Driver> out;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) break;
    Driver d;
    QS_ASSIGN_OR_RETURN(d.id, stmt.get_int(0));
    QS_ASSIGN_OR_RETURN(d.name, stmt.get_text(1));
    QS_ASSIGN_OR_RETURN(d.role, stmt.get_text(2));
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

Result<std::vector<Driver>> get_drivers(db::Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto drivers,
                      query_drivers(conn,
                                    "SELECT id, name, role FROM users WHERE LOWER(role) = 'driver' "
                                    "AND is_active = 1 ORDER BY name ASC"));
  if (!drivers.empty()) return drivers;
  return query_drivers(conn,
                       "SELECT id, name, role FROM users WHERE is_active = 1 ORDER BY name ASC");
}

}  // namespace qs::orders
