#include "backup/backup_notices.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace qs::backup {
namespace {

struct Notices {
  std::mutex lock;
  std::map<std::string, std::vector<BackupNotice>, std::less<>> by_database;
};

Notices& notices() {
  static Notices kept;
  return kept;
}

int rank(std::string_view kind) {
  return kind == kNoticeRefused ? 0 : kind == kNoticeFailed ? 1 : 2;
}

}  // namespace

void keep_backup_notice(const std::string& db_path, BackupNotice notice) {
  Notices& kept = notices();
  const std::lock_guard<std::mutex> hold(kept.lock);
  std::vector<BackupNotice>& list = kept.by_database[db_path];
  std::erase_if(list, [&](const BackupNotice& n) { return n.kind == notice.kind; });
  list.push_back(std::move(notice));
  std::sort(list.begin(), list.end(), [](const BackupNotice& a, const BackupNotice& b) {
    return rank(a.kind) < rank(b.kind);
  });
}

void settle_backup_notice(const std::string& db_path, std::string_view kind) {
  Notices& kept = notices();
  const std::lock_guard<std::mutex> hold(kept.lock);
  const auto found = kept.by_database.find(db_path);
  if (found == kept.by_database.end()) return;
  std::erase_if(found->second, [&](const BackupNotice& n) { return n.kind == kind; });
}

std::vector<BackupNotice> backup_notices(const std::string& db_path) {
  Notices& kept = notices();
  const std::lock_guard<std::mutex> hold(kept.lock);
  const auto found = kept.by_database.find(db_path);
  return found == kept.by_database.end() ? std::vector<BackupNotice>{} : found->second;
}

}  // namespace qs::backup
