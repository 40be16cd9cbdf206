#include "core/live_database_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace qs {
namespace {

constexpr std::array<const char*, 4> kSuffixes = {"", "-wal", "-shm", "-journal"};

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One place the live files are named from: a folder (with its device and
// inode) and the database's name in it.
struct LivePlace {
  FolderEntry entry;
  struct stat folder {};
};

// The live database's folder and name as given, and once the links at its
// name are followed as SQLite follows them (its side files lie beside the
// file it reached).
struct LiveFiles {
  LivePlace named;
  LivePlace reached;
};

bool find_live_files(const std::string& live_database, LiveFiles& live) {
  return open_folder_entry(live_database, live.named.entry) == 0 &&
         follow_links(live.named.entry, live.reached.entry) == 0 &&
         ::fstat(live.named.entry.folder.get(), &live.named.folder) == 0 &&
         ::fstat(live.reached.entry.folder.get(), &live.reached.folder) == 0;
}

// The entry names one of the live files by its folder and name.
bool names_live_file(const FolderEntry& entry, const LiveFiles& live) {
  struct stat folder {};
  if (::fstat(entry.folder.get(), &folder) != 0) return false;
  for (const LivePlace* place : {&live.named, &live.reached}) {
    if (!same_inode(folder, place->folder)) continue;
    for (const char* suffix : kSuffixes) {
      if (entry.name == place->entry.name + suffix) return true;
    }
  }
  return false;
}

// The suffix of the live file that `file` is, by device and inode.
std::optional<std::string> live_suffix_of(const struct stat& file, const LiveFiles& live) {
  const FolderEntry& reached = live.reached.entry;
  for (const char* suffix : kSuffixes) {
    struct stat live_file {};
    const std::string name = reached.name + suffix;
    const int found =
        ::fstatat(reached.folder.get(), name.c_str(), &live_file, AT_SYMLINK_NOFOLLOW);
    if (found == 0 && same_inode(file, live_file)) return std::string(suffix);
  }
  return std::nullopt;
}

// The file standing at the entry is one of the live files under another
// name (a hard link).
bool is_live_file(const FolderEntry& entry, const LiveFiles& live) {
  struct stat file {};
  return ::fstatat(entry.folder.get(), entry.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
         live_suffix_of(file, live).has_value();
}

}  // namespace

Status refuse_live_database_file(const FolderEntry& entry, const std::string& live_database) {
  LiveFiles live;
  // Without the shop's folder there is no live file to lose.
  if (live_database.empty() || !find_live_files(live_database, live)) return Status::Ok();
  if (names_live_file(entry, live)) return Error{kLiveDatabaseFileText};
  FolderEntry target;
  if (follow_links(entry, target) != 0) return Status::Ok();
  if (names_live_file(target, live) || is_live_file(target, live)) {
    return Error{kLiveDatabaseFileText};
  }
  return Status::Ok();
}

std::optional<std::string> live_database_file_of(const struct stat& file,
                                                 const std::string& live_database) {
  LiveFiles live;
  if (live_database.empty() || !find_live_files(live_database, live)) return std::nullopt;
  return live_suffix_of(file, live);
}

}  // namespace qs
