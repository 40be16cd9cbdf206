// The process-wide turn for backups and restores: holding it, no other
// backup or restore of this process runs.
//
// Thread safety: any thread; the lock is not recursive.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"

namespace qs::backup {

std::unique_lock<std::mutex> take_backup_turn();

// backup_now's work, for a caller that already holds the turn (restore
// backs the live database up before replacing it).
Result<std::string> backup_while_holding_turn(const std::string& db_path,
                                              const std::optional<std::string>& external_folder);

}  // namespace qs::backup
