// The refusal of the live database and its side files as a file chosen from
// outside: opening one with a plain file call drops SQLite's locks on it when
// that descriptor closes, and replacing one swaps it under the running
// program.
//
// Thread safety: keeps no state; any thread.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "core/folder_entry.h"
#include "core/result.h"

namespace qs {

inline constexpr const char* kLiveDatabaseFileText =
    "This file is the shop's live database and cannot be opened here. Choose another file.";

// Fails with kLiveDatabaseFileText when `entry` is `live_database` or one of
// SQLite's side files beside it ("-wal", "-shm", "-journal"), one not made
// yet included. What is compared is what they are, not how they are spelled:
// the device and inode of the entry's open folder with its name, before and
// after the symbolic links standing at the name are followed, and the device
// and inode of the file there (a hard link). The caller then acts through
// the same entry, so no link that moves afterwards changes what was checked.
// An empty `live_database` (no shop open) refuses nothing.
Status refuse_live_database_file(const FolderEntry& entry, const std::string& live_database);

// Which of `live_database`'s files `file` (what a descriptor of it shows) is,
// by device and inode, whatever name it was reached by: "" for the database
// itself, "-wal", "-shm" or "-journal" for a side file, nothing for any other
// file (or no shop open).
std::optional<std::string> live_database_file_of(const struct stat& file,
                                                 const std::string& live_database);

}  // namespace qs
