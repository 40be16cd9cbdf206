#include "backup/backup_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "backup/backup_paths.h"
#include "backup/local_time.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "core/folder_entry.h"
#include "core/live_database_file.h"
#include "core/utf8.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSourceMissingText = "Source backup file does not exist";

// Invalid UTF-8 sequences become U+FFFD, one per offending byte.
std::string lossy_utf8(const std::string& bytes) {
  if (is_valid_utf8(bytes)) return bytes;
  std::string out;
  for (std::string_view rest = bytes; !rest.empty();) {
    const size_t len = utf8_char_length(rest);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      rest.remove_prefix(1);
    } else {
      out += rest.substr(0, len);
      rest.remove_prefix(len);
    }
  }
  return out;
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The creation time when the file system records one, else the last
// modification, as local RFC 3339 text; "" when neither can be read.
std::string created_at(const fs::path& path) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0) return "";
  const statx_timestamp ts = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
  const SystemTime t =
      SystemTime(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  std::string out;
  write_rfc3339(out, t, local_fields(t).tm_gmtoff);
  return out;
}

}  // namespace

Result<std::vector<BackupInfo>> list_backups(const std::string& db_path) {
  const fs::path folder = backups_folder(db_path);
  std::error_code ec;
  if (!fs::exists(folder, ec)) return std::vector<BackupInfo>{};
  // Read with readdir rather than a directory_iterator, which ends the whole
  // listing at an entry it cannot read: such an entry is skipped instead.
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return Error{std::strerror(errno)};

  std::vector<BackupInfo> list;
  // readdir tries the same place again after a failure; one that keeps
  // failing ends the listing instead of spinning on it.
  constexpr int kMaxFailedReadsInARow = 8;
  for (int failed = 0; failed < kMaxFailedReadsInARow;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno == 0) break;
      ++failed;
      continue;
    }
    failed = 0;
    const fs::path path = folder / entry->d_name;
    // A name with nothing before the dot (".zip") has no extension.
    if (path.extension() != ".zip") continue;
    std::error_code entry_ec;
    if (!fs::is_regular_file(path, entry_ec)) continue;
    const auto size = fs::file_size(path, entry_ec);
    if (entry_ec) continue;
    list.push_back(
        {lossy_utf8(path.filename().string()), static_cast<int64_t>(size), created_at(path)});
  }
  std::stable_sort(list.begin(), list.end(), [](const BackupInfo& a, const BackupInfo& b) {
    return b.filename < a.filename;
  });
  return list;
}

Status delete_backup(const std::string& db_path, std::string_view filename) {
  const auto path = backup_file_path(db_path, filename);
  if (!path) return Status::Ok();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(*path, ec))) return Status::Ok();
  // unlink, not remove: a folder of that name is refused, never deleted.
  if (::unlink(path->c_str()) != 0) return Error{std::strerror(errno)};
  return Status::Ok();
}

Status export_backup_file(const std::string& db_path, std::string_view filename,
                          const std::string& destination_path) {
  FolderEntry destination;
  const int opened = open_folder_entry(destination_path, destination);
  if (opened == 0) QS_TRY(refuse_live_database_file(destination, db_path));
  const auto path = backup_file_path(db_path, filename);
  if (!path) return Error{kSourceMissingText};
  // Opened once: the same open tells a missing source and is read.
  auto source = open_regular_file(*path, db_path);
  if (source.ok() && !*source) return Error{kSourceMissingText};
  if (opened != 0) return Error{std::strerror(opened)};
  if (!source.ok()) return source.error();
  if (const int err = write_file_durably(destination, **source); err != 0) {
    return Error{write_error_text(err)};
  }
  return Status::Ok();
}

}  // namespace qs::backup
