#include "backup/backup_notices.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "core/json_value.h"
#include "db/database.h"
#include "db/settings.h"

namespace qs::backup {
namespace {

struct Notices {
  std::mutex lock;
  // The notices of each database that could not be written to it.
  std::map<std::string, std::vector<BackupNotice>, std::less<>> unwritten;
};

Notices& notices() {
  static Notices kept;
  return kept;
}

int rank(std::string_view kind) {
  return kind == kNoticeRefused ? 0 : kind == kNoticeFailed ? 1 : 2;
}

// The notices the database at `db_path` holds; none where it has no file,
// no such setting, or a setting this build cannot read.
std::vector<BackupNotice> stored_notices(const std::string& db_path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(db_path, ec)) return {};
  auto conn = db::Connection::open(db_path);
  if (!conn.ok()) return {};
  const std::optional<std::string> text = db::get_setting(*conn, kBackupNoticesSetting);
  if (!text) return {};
  const Result<JsonValue> parsed = parse_json(*text);
  std::vector<BackupNotice> list;
  if (!parsed.ok() || !read_value(*parsed, list).ok()) return {};
  return list;
}

// The notices of `db_path` as they stand: the unwritten ones, else the
// stored ones. The caller holds the lock.
std::vector<BackupNotice> current(Notices& kept, const std::string& db_path) {
  const auto found = kept.unwritten.find(db_path);
  return found != kept.unwritten.end() ? found->second : stored_notices(db_path);
}

// Writes `list` as the notices of `db_path`, or keeps it unwritten. The
// caller holds the lock.
void store(Notices& kept, const std::string& db_path, std::vector<BackupNotice> list) {
  std::error_code ec;
  bool written = false;
  if (std::filesystem::is_regular_file(db_path, ec)) {
    auto conn = db::Connection::open(db_path);
    written =
        conn.ok() && db::update_setting(*conn, kBackupNoticesSetting, to_json_text(list)).ok();
  }
  if (written) {
    kept.unwritten.erase(db_path);
  } else {
    kept.unwritten.insert_or_assign(db_path, std::move(list));
  }
}

}  // namespace

void keep_backup_notice(const std::string& db_path, BackupNotice notice) {
  Notices& kept = notices();
  const std::lock_guard<std::mutex> hold(kept.lock);
  std::vector<BackupNotice> list = current(kept, db_path);
  std::erase_if(list, [&](const BackupNotice& n) { return n.kind == notice.kind; });
  list.push_back(std::move(notice));
  std::sort(list.begin(), list.end(), [](const BackupNotice& a, const BackupNotice& b) {
    return rank(a.kind) < rank(b.kind);
  });
  store(kept, db_path, std::move(list));
}

void settle_backup_notice(const std::string& db_path, std::string_view kind) {
  Notices& kept = notices();
  const std::lock_guard<std::mutex> hold(kept.lock);
  std::vector<BackupNotice> list = current(kept, db_path);
  // Nothing to settle: no write, as after most backups.
  if (std::erase_if(list, [&](const BackupNotice& n) { return n.kind == kind; }) == 0) return;
  store(kept, db_path, std::move(list));
}

std::vector<BackupNotice> backup_notices(const std::string& db_path) {
  Notices& kept = notices();
  const std::lock_guard<std::mutex> hold(kept.lock);
  return current(kept, db_path);
}

}  // namespace qs::backup
