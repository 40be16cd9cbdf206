// Which columns of the shop's tables hold amounts, dates, timestamps, ids
// and counters, so that the restore holds every such column to the domains
// of core/stored_values.h as the commands that enter them do.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qs::db {

enum class ColumnDomain {
  kNone,
  kAmount,     // an amount, rate or quantity: is_stored_amount
  kDate,       // a calendar date: is_stored_date
  kTimestamp,  // a time a row was stamped with: is_stored_timestamp
  kId,         // a row's id, a reference to one, or a number counter: is_stored_id
};

// The domain of `table`.`column`; kNone for a column no list names. Every
// column named "id" or "…_id" is an id (the page holds ids as numbers), and
// number_sequences.current_value a counter; the references named "…_by" and
// "assigned_to" point at users' ids, held by the references' check.
ColumnDomain column_domain(std::string_view table, std::string_view column);

// What a NULL in `table`.`column`, a column that may be NULL, stands for, as
// SQL ("0", "'RECEIVED'"): its declared default (as pragma table_info gives
// it), or 0 for a flag whose NULL would grant what only a stored 1 grants
// (an account's is_active lets it sign in, and every reader takes a NULL
// there as inactive); empty when it stands for nothing (no default, or a
// default of NULL). The program's writers always store a value there.
std::string null_stands_for(std::string_view table, std::string_view column,
                            const std::optional<std::string>& declared_default);

// Every (table, column) of domain kAmount, a table's columns together.
std::span<const std::pair<std::string_view, std::string_view>> amount_columns();

}  // namespace qs::db
