#include "db/derived_tables.h"

#include "db/maintained_figures.h"
#include "db/order_search_index.h"

namespace qs::db {

std::vector<std::string> derived_table_names() {
  std::vector<std::string> names = figure_table_names();
  for (const char* table :
       {"order_number_trigrams", "customer_name_trigrams", "payment_reference_trigrams"}) {
    names.emplace_back(table);
  }
  return names;
}

Status rebuild_derived_tables(Connection& conn, HeldRows held) {
  QS_TRY(install_maintained_figures(conn));
  QS_TRY(create_order_search_index(conn));
  for (const SearchedText text : {SearchedText::kOrderNumbers, SearchedText::kCustomerNames,
                                  SearchedText::kPaymentReferences}) {
    if (held == HeldRows::kKeptWhereEqual) {
      QS_ASSIGN_OR_RETURN(const bool equal, search_index_equals_fill(conn, text));
      if (equal) continue;
    }
    QS_TRY(rebuild_search_index(conn, text));
  }
  return Status::Ok();
}

}  // namespace qs::db
