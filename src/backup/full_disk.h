// The texts a backup or a restore answers when the disk has no room left:
// whichever step met it (SQLite's "database or disk is full", the operating
// system's "No space left on device"), the owner is told that the disk is
// full and that nothing was done.
//
// Thread safety: pure functions; any thread.
#pragma once

#include "core/result.h"

namespace qs::backup {

inline constexpr const char* kBackupDiskFullText =
    "The disk is full, so nothing was backed up. Free some space on the disk and try again.";
inline constexpr const char* kRestoreDiskFullText =
    "The disk is full, so nothing was restored. Free some space on the disk and try again.";

// `status` itself, unless its error says the disk had no room: then
// `full_text`.
Status with_disk_full_text(Status status, const char* full_text);

}  // namespace qs::backup
