#include "db/derived_tables.h"

#include "db/maintained_figures.h"
#include "db/order_search_index.h"

namespace qs::db {

std::vector<std::string> derived_table_names() {
  std::vector<std::string> names = figure_table_names();
  names.emplace_back(kOrderSearchTable);
  return names;
}

Status rebuild_derived_tables(Connection& conn) {
  QS_TRY(install_maintained_figures(conn));
  QS_TRY(create_order_search_index(conn));
  return rebuild_order_search_index(conn);
}

}  // namespace qs::db
