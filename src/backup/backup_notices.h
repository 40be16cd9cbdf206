// What the owner is to hear of backups nobody was watching: a scheduled or
// tray backup that was refused or failed, and an external copy that was not
// made. The backup tab and the dashboard read them (get_backup_notices).
//
// Each database keeps at most one notice of each kind, the newest, in its
// own settings (kBackupNoticesSetting, as JSON), so that a restart keeps
// them and its backups and restores carry them as they carry the rest of
// the shop: a backup made since settles the refused and failed ones, a
// copy made since the copy's. Notices that cannot be written there (a full
// disk) are kept in the process's memory until a write succeeds, and read
// from there meanwhile.
//
// Thread safety: any thread; one lock guards every database's notices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

namespace qs::backup {

// The setting the notices are kept in.
inline constexpr std::string_view kBackupNoticesSetting = "backup_notices";

// The kinds of notice, as the page reads them.
inline constexpr std::string_view kNoticeRefused = "refused";  // its restore would refuse it
inline constexpr std::string_view kNoticeFailed = "failed";    // any other failure
inline constexpr std::string_view kNoticeCopyNotMade = "copy_not_made";

struct BackupNotice {
  std::string kind;  // one of the kinds above
  // What happened, in the shop's words: for a refused or failed backup, who
  // started it and the backup's own answer (naming the value that stops a
  // refused one); for a copy, the folder and why.
  std::string text;
  std::string at;  // when, RFC 3339 UTC
};

constexpr auto describe_record(std::type_identity<BackupNotice>) {
  using R = BackupNotice;
  return record<R>("BackupNotice", field<&R::kind>("kind"), field<&R::text>("text"),
                   field<&R::at>("at"));
}

// Keeps `notice` for the database at `db_path`, in place of the one of its
// kind.
void keep_backup_notice(const std::string& db_path, BackupNotice notice);

// Drops the notice of `kind` of the database at `db_path`, if any.
void settle_backup_notice(const std::string& db_path, std::string_view kind);

// The notices of the database at `db_path`: refused, failed, then the copy.
std::vector<BackupNotice> backup_notices(const std::string& db_path);

}  // namespace qs::backup
