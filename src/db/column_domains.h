// Which columns of the shop's tables hold amounts, dates and timestamps, so
// that the restore holds every such column to the domains of
// core/stored_values.h as the commands that enter them do.
//
// Thread safety: pure functions.
#pragma once

#include <string_view>

namespace qs::db {

enum class ColumnDomain {
  kNone,
  kAmount,     // an amount, rate or quantity: is_stored_amount
  kDate,       // a calendar date: is_stored_date
  kTimestamp,  // a time a row was stamped with: is_stored_timestamp
};

// The domain of `table`.`column`; kNone for a column no list names.
ColumnDomain column_domain(std::string_view table, std::string_view column);

}  // namespace qs::db
