// A folder opened once and a name in it. Every step on the named file goes
// through the folder's descriptor (openat, fstatat, renameat, unlinkat), so
// a symbolic link on the way to the folder that moves after it was opened
// changes nothing of where those steps land. A path chosen from outside is
// opened so once, checked through its entry and then read or written
// through the same entry.
//
// Thread safety: an entry belongs to one holder; the functions keep no state.
#pragma once

#include <filesystem>
#include <string>

#include "core/unique_fd.h"

namespace qs {

struct FolderEntry {
  UniqueFd folder;
  std::string name;
};

// Opens the folder that holds `path`'s last part, following the links on the
// way to it at this one moment, and sets `entry`; returns 0 or the errno. A
// path whose last part is a folder by its spelling ("/", "x/", "x/..") is
// EISDIR. A relative path starts at the working folder.
[[nodiscard]] int open_folder_entry(const std::filesystem::path& path, FolderEntry& entry);

// Sets `target` to where `entry` leads once the symbolic links standing at
// its name are followed, each from the folder that holds it (the entry
// itself when no link stands there, the name being missing included);
// returns 0 or the errno (ELOOP past the system's 40 links).
[[nodiscard]] int follow_links(const FolderEntry& entry, FolderEntry& target);

}  // namespace qs
