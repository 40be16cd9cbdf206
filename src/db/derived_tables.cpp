/*
 * Joins the figure tables and the trigram tables into one list of names, tells the shop's own
 * tables by their absence from it, and passes each check or rebuild to the function for that kind
 * of table. The name list, the comparison and the refill all walk kSearchIndexes, so an entry
 * added there reaches all three.
 */
#include "db/derived_tables.h"

#include <algorithm>

#include "db/maintained_figures.h"
#include "db/order_search_index.h"

namespace qs::db {

namespace {

struct SearchIndexTable {
  SearchedText text;
  const char* name;
};

constexpr SearchIndexTable kSearchIndexes[] = {
    {SearchedText::kOrderNumbers, "order_number_trigrams"},
    {SearchedText::kCustomerNames, "customer_name_trigrams"},
    {SearchedText::kPaymentReferences, "payment_reference_trigrams"},
};

}  // namespace

std::vector<std::string> derived_table_names() {
  std::vector<std::string> names = figure_table_names();
  for (const SearchIndexTable& index : kSearchIndexes) names.emplace_back(index.name);
  return names;
}

Result<std::vector<std::string>> shop_table_names(const Connection& conn) {
  // The backslash makes the underscore literal; as a LIKE wildcard it would also leave out a table
  // named, say, sqlitex.
  QS_ASSIGN_OR_RETURN(auto stmt,
                      Statement::prepare(conn,
                                         "SELECT name FROM main.sqlite_schema WHERE type = "
                                         "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                         "ORDER BY name"));
  const std::vector<std::string> derived = derived_table_names();
  std::vector<std::string> tables;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool row, stmt.step());
    if (!row) return tables;
    QS_ASSIGN_OR_RETURN(std::string table, stmt.get_text(0));
    if (std::find(derived.begin(), derived.end(), table) == derived.end()) {
      tables.push_back(std::move(table));
    }
  }
}

Result<bool> derived_table_equals_fill(Connection& conn, const std::string& table) {
  for (const SearchIndexTable& index : kSearchIndexes) {
    if (table == index.name) return search_index_equals_fill(conn, index.text);
  }
  // Whatever is no trigram table goes to the figure check, even a name that is not derived at all.
  return figure_table_equals_count(conn, table);
}

Status rebuild_derived_tables(Connection& conn, const std::vector<std::string>& kept) {
  const auto is_kept = [&](const std::string& table) {
    return std::find(kept.begin(), kept.end(), table) != kept.end();
  };
  const std::vector<std::string> figures = figure_table_names();
  // install_maintained_figures takes no table name, so a single figure table absent from `kept`
  // has the whole set installed again.
  if (!std::all_of(figures.begin(), figures.end(), is_kept)) {
    QS_TRY(install_maintained_figures(conn));
  }
  // Runs whatever `kept` holds, and before the loop, whose refills need the tables to exist.
  QS_TRY(create_order_search_index(conn));
  for (const SearchIndexTable& index : kSearchIndexes) {
    if (!is_kept(index.name)) {
      QS_TRY(rebuild_search_index(conn, index.text));
    }
  }
  return Status::Ok();
}

}  // namespace qs::db
