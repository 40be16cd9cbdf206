// Which columns of the shop's tables hold amounts, dates and timestamps, so
// that the restore holds every such column to the domains of
// core/stored_values.h as the commands that enter them do.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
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

// What a NULL in `table`.`column`, a column that may be NULL, stands for, as
// SQL ("0", "'RECEIVED'"): its declared default (as pragma table_info gives
// it), or 0 for a flag whose NULL would grant what only a stored 1 grants
// (an account's is_active lets it sign in, and every reader takes a NULL
// there as inactive); empty when it stands for nothing (no default, or a
// default of NULL). The program's writers always store a value there.
std::string null_stands_for(std::string_view table, std::string_view column,
                            const std::optional<std::string>& declared_default);

}  // namespace qs::db
