// The row behind SQLite's "CHECK constraint failed", named as the restore's
// other refusals name a value: its table, column and value.
//
// Thread safety: the connection belongs to the calling thread.
#pragma once

#include <string>

#include "core/result.h"
#include "db/column_checks.h"
#include "db/database.h"

namespace qs::backup {

// For SQLite's text `failure` about `table` ("CHECK constraint failed: …"
// or quick_check's "CHECK constraint failed in <table>"): refused_value
// (column_values.h) naming the first row of `schema`.`table` of `conn` that
// breaks one of the column CHECKs the program's own schema declares for
// `table` (db::first_check_breaker) ("… column "amount": -500 breaks its rule "amount > 0""). Only
// the program's rules are run, never a text from the file. `fallback` when `failure` is about no
// CHECK, or no row is found.
Error check_refusal(const db::Connection& conn, const std::string& schema, const std::string& table,
                    const std::string& failure, const Error& fallback);

using db::table_failing_check;

}  // namespace qs::backup
