// A restored copy whose every object and header setting is already the
// program's own (any backup this program made at today's schema) is checked
// where it is instead of having its rows copied into a new database
// (rebuilt_database.h): the same constraints stand in its schema, and
// integrity_check holds each row to them and each index to its table, so a
// copy would judge nothing more. The restore's time is then about the time
// those checks take.
//
// Thread safety: any thread; the copy belongs to the caller. The checks run
// on threads of their own, each with its own connection to the copy.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace qs::backup {

// Checks the copy at `copy` (prepare_restored_copy passed) in place when its
// schema and header are the program's own. Its figures are kept where every
// figure table equals its count from the rows (told by a keyed digest,
// db/maintained_figures.h) and passes integrity_check with its indexes,
// else all are counted again; each trigram table is kept where it equals a
// fill from the rows, else filled again; its AUTOINCREMENT counters of
// tables the program does not have and its planner's statistics go (the
// statistics are taken again); its counters are settled
// (restored_counters.h). Every table as the file holds it (the shop's and
// the trigram tables) passes integrity_check with its indexes, and its
// values their rules (column_values.h) and its references
// foreign_key_check. All of that is read first, shared out among readers
// (up to six, by the processors the machine has), and only then is
// anything written.
//
// Answers true when the copy is ready to become live (in the rollback
// journal), and false, with its rows as they were, when it must be rebuilt:
// a schema or header of its own, or a failed integrity_check (a damaged
// index is sound again once rebuilt from the rows, and a row a constraint
// refuses is then refused naming its table), or a NULL standing for a
// column's default. Fails with check_values', settle_counters' or
// check_references' text (restore_checks.h), or SQLite's.
Result<bool> checked_in_place(const std::filesystem::path& copy);

}  // namespace qs::backup
