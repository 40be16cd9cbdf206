/*
 * Creates, opens, attaches, renames and deletes the scratch files of a backup or restore, tying
 * each open, attach and rename to one file by device and inode, not by name alone. For SQLite and
 * for renames the pattern is the same: made_file_at notes what stands at the name, the name is
 * used, and the outcome is compared with that note. A file must exist before it is opened or
 * attached, because a name that holds nothing is refused too.
 */
#include "backup/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backup/leftover_files.h"
#include "core/folder_entry.h"
#include "db/query_value.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

Error replaced(const fs::path& path) {
  return Error{std::string(kScratchReplacedText) + path.filename().string()};
}

// The made file at `entry`: a regular file with one name, not a link.
bool made_file_at(const FolderEntry& entry, struct stat& st) {
  // The look-up goes through the held folder descriptor, so a change in the path leading to that
  // folder does not redirect it. A link is judged as itself and so fails the regular-file test.
  return ::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool same_file(const struct stat& a, const struct stat& b) {
  // Inode numbers are unique only within one device, so both have to match.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Ok when the database `schema` of `conn` is the file `checked`, which the
// made file at `entry` still is: SQLite opens by name, so something put at
// the name before its open is found here, before anything is read or
// written through it.
Status check_opened(const db::Connection& conn, const std::string& schema, const FolderEntry& entry,
                    const struct stat& checked, const fs::path& path) {
  // SQLite's own name of the file it opened, with the links on the way
  // resolved.
  const char* opened = sqlite3_db_filename(conn.handle(), schema.c_str());
  struct stat now {};
  struct stat again {};
  // A null name is ruled out before stat uses it. stat follows links to the file SQLite named,
  // while the entry is looked at afresh without following any; both must still be the file
  // checked.
  if (opened == nullptr || ::stat(opened, &now) != 0 || !same_file(now, checked) ||
      !made_file_at(entry, again) || !same_file(again, checked)) {
    return replaced(path);
  }
  return Status::Ok();
}

}  // namespace

Result<ScratchFolder> make_scratch_folder(const fs::path& folder) {
  ScratchFolder scratch;
  if (const int err = ScratchFolder::make(folder, kScratchPurpose, scratch); err != 0) {
    return Error{"A temporary folder could not be made in the backups folder: " +
                 std::string(std::strerror(err))};
  }
  return scratch;
}

Result<UniqueFd> create_scratch_file(const fs::path& path) {
  int fd = -1;
  if (const int err = create_new_file(path, fd); err != 0) {
    return Error{"The temporary file " + path.filename().string() +
                 " could not be made new in the backups folder: " + std::strerror(err)};
  }
  return UniqueFd(fd);
}

Status create_empty_file(const fs::path& path) {
  QS_ASSIGN_OR_RETURN(const UniqueFd made, create_scratch_file(path));
  return Status::Ok();
}

Result<RegularFile> open_made_file(const fs::path& path, const struct stat* written) {
  FoundFile found;
  RegularFile file;
  // The tests run left to right: found.st is read only after the look-up succeeded, and the file
  // is opened only once the other tests have passed.
  if (find_file(AT_FDCWD, path.string(), false, found) != 0 || !S_ISREG(found.st.st_mode) ||
      found.st.st_nlink != 1 || (written != nullptr && !same_file(found.st, *written)) ||
      open_found_file(found, file) != 0) {
    return replaced(path);
  }
  return file;
}

Result<db::Connection> open_made_database(const fs::path& path, Access access) {
  FolderEntry entry;
  struct stat checked {};
  if (open_folder_entry(path, entry) != 0 || !made_file_at(entry, checked)) return replaced(path);
  QS_ASSIGN_OR_RETURN(auto conn, access == Access::kReadOnly
                                     ? db::Connection::open_read_only(path.string())
                                     : db::Connection::open(path.string()));
  QS_TRY(check_opened(conn, "main", entry, checked, path));
  return conn;
}

Result<db::Connection> open_checking_reader(const fs::path& path, Access access) {
  QS_ASSIGN_OR_RETURN(auto conn, open_made_database(path, access));
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(conn.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  QS_TRY(db::execute_sql(conn, "PRAGMA cache_size = -65536"));
  QS_TRY(db::query_int(conn, "PRAGMA mmap_size = 1073741824"));
  return conn;
}

Status attach_made_database(db::Connection& conn, const fs::path& path, const std::string& schema) {
  FolderEntry entry;
  struct stat checked {};
  if (open_folder_entry(path, entry) != 0 || !made_file_at(entry, checked)) return replaced(path);
  // The path is bound, but schema is joined into the SQL text, here and in the DETACH, so it must
  // be a plain name.
  QS_TRY(db::execute(conn, "ATTACH ? AS " + schema, path.string()));
  const Status opened = check_opened(conn, schema, entry, checked, path);
  if (!opened.ok()) (void)db::execute_sql(conn, "DETACH " + schema);
  return opened;
}

Status rename_made_file(const fs::path& from, const fs::path& to) {
  FolderEntry entry;
  struct stat checked {};
  if (open_folder_entry(from, entry) != 0 || !made_file_at(entry, checked)) return replaced(from);
  const std::string target = to.filename().string();
  if (::renameat(entry.folder.get(), entry.name.c_str(), entry.folder.get(), target.c_str()) != 0) {
    return Error{std::string("Failed to write restored database file: ") + std::strerror(errno)};
  }
  // A rename keeps the inode, so the target must now be the file checked above; a different one
  // means the source was swapped between the check and the rename.
  struct stat moved {};
  if (::fstatat(entry.folder.get(), target.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(moved, checked)) {
    return replaced(to);
  }
  return Status::Ok();
}

void remove_database(const ScratchFolder& scratch, std::string_view name) {
  // The empty suffix is the database itself. The side files go too, because SQLite could take a
  // leftover journal for that of a new database made under the same name.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    scratch.remove(std::string(name) + suffix);
  }
}

}  // namespace qs::backup
