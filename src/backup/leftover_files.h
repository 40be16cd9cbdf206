// What an operation leaves in a folder while it runs: the scratch folder of
// a backup or restore ("scratch.<pid>.<random>.part", holding its plain
// copies of the shop) and the temporaries of whole-file writes
// ("<name>.<pid>.<random>.part"), core/durable_file.h's one form. Each
// operation deletes its own; a process killed during one leaves them
// behind, in the clear, and they go here: from the database and backups
// folders at every start, and from the backups folder before every backup
// and restore. Nothing of another form, and nothing whose writer still
// runs, is touched: a file the owner keeps there stays whatever its name.
//
// Thread safety: any thread; a write or scratch folder of this process that
// is still in use is left alone.
#pragma once

#include <filesystem>

namespace qs::backup {

// The purpose in the name of a backup's or restore's scratch folder.
inline constexpr const char* kScratchPurpose = "scratch";

// Deletes from `folder` every temporary of the program's own form whose
// writer has ended (remove_abandoned_temporaries, core/durable_file.h).
// Failures are ignored: the next call tries again.
void remove_leftover_files(const std::filesystem::path& folder);

}  // namespace qs::backup
