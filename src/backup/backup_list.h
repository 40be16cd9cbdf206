// The archives in the backups folder: listed newest first, deleted and
// exported by plain file name. No database connection is opened; the
// database path only locates the folder.
//
// Thread safety: any thread. A backup in progress may add a file meanwhile;
// its temporary copy is a ".db" file, which the list never shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/result.h"

namespace qs::backup {

struct BackupInfo {
  std::string filename;  // without folder; bytes that are not UTF-8 become U+FFFD
  int64_t size_bytes = 0;
  // The file's creation time (its modification time where the file system
  // keeps no creation time) in local time with the offset then in force;
  // "" when the file's metadata cannot be read.
  std::string created_at;
};

constexpr auto describe_record(std::type_identity<BackupInfo>) {
  using R = BackupInfo;
  return record<R>("BackupInfo", field<&R::filename>("filename"),
                   field<&R::size_bytes>("size_bytes"), field<&R::created_at>("created_at"));
}

// The regular files (links followed) whose extension is exactly "zip",
// sorted by name in descending byte order; an entry the listing cannot read
// is left out. No backups folder: an empty list (the folder is not created).
// Fails with the operating system's text when the folder cannot be opened.
Result<std::vector<BackupInfo>> list_backups(const std::string& db_path);

// Removes the named file of the backups folder. A name that is not plain,
// or a file that does not exist, is success with nothing removed. Fails
// with the operating system's text when the removal is refused.
Status delete_backup(const std::string& db_path, std::string_view filename);

// Copies the named archive, still sealed and a piece at a time (memory does
// not grow with its size), to `destination_path`, replacing
// a file there through a durable write (core/durable_file.h) that keeps its
// permission bits. The destination's folder is opened once, and the live
// database and its side files there are refused through that open folder
// (core/live_database_file.h): the copy's rename would swap them under the
// running program. Fails with that refusal, "Source backup file does not
// exist" (also for a name that is not plain) or the operating system's text.
Status export_backup_file(const std::string& db_path, std::string_view filename,
                          const std::string& destination_path);

}  // namespace qs::backup
