// What a start leaves in every shop file, new or older: today's tables,
// indexes and schema version.
#pragma once

#include <gtest/gtest.h>

#include "db/added_indexes.h"
#include "db/maintained_figures.h"
#include "db/order_search_index.h"
#include "db/schema.h"
#include "support/initialized_database.h"

namespace qs::testing {

inline void expect_todays_schema(const db::Connection& conn) {
  EXPECT_EQ(query_count(conn,
                        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                        "'sqlite_%'"),
            19 + db::kFigureTableCount + db::kSearchIndexTableCount);
  EXPECT_EQ(query_count(
                conn, "SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"),
            db::kIndexCount + db::kAddedIndexCount + db::kFigureIndexCount);
  EXPECT_EQ(query_count(conn, "PRAGMA user_version"), db::kSchemaVersion);
}

}  // namespace qs::testing
