// Brings the built-in items of any database, new or old, to the current
// built-in catalogue: current pictures for ITEM-001 to ITEM-120, current
// names, pictures and categories for ITEM-104 to ITEM-120, and the items
// ITEM-121 to ITEM-123 where their codes are missing.
#pragma once

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Runs on the caller's connection; each statement commits by itself unless
// the caller holds a transaction. Picture paths ending in ".png" become
// ".webp" first. Changes users made to the corrected columns of built-in
// items are undone. An added item gets one price of 400 cents for the service
// that "SELECT id FROM services LIMIT 1" returns, and only when the item was
// inserted by this call. Fails with the first error of the picture and
// rename updates (rows already corrected stay so). Failures while adding
// items are dropped, except one after which SQLite rolled back the caller's
// transaction.
Status apply_catalogue_corrections(Connection& conn);

// True when apply_catalogue_corrections would change a row, or when that
// cannot be read. Only reads.
bool catalogue_corrections_needed(const Connection& conn);

}  // namespace qs::db
