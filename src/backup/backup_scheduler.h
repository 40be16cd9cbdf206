// Backups made without a call from the page: the scheduler, one thread for
// the life of the process that checks the backup settings once a minute,
// and the tray's one-off "Run Backup Now". Both go through backup_now and
// keep running while the window is hidden in the tray.
//
// Thread safety: every function may run on any thread; the scheduler's
// clock belongs to its thread.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "core/clock.h"
#include "db/database.h"

namespace qs::backup {

// The settings a pass reads, with the defaults that a missing or unreadable
// row gives.
struct BackupSchedule {
  std::string auto_enabled = "true";
  std::string frequency = "DAILY";
  std::string time = "23:00";
  std::string day_of_week = "SUNDAY";
  std::string last_scheduled_date;  // local "%Y-%m-%d" of the last scheduled backup
};

BackupSchedule read_backup_schedule(const db::Connection& conn);

// Whether a scheduled backup is due at `now` (local time): enabled ("true"
// or "1" exactly), the local "%H:%M" not earlier than `time` by byte
// comparison, not yet made today, and today allowed by the frequency
// (WEEKLY: the weekday's full English name equals `day_of_week`, both in
// upper case; MONTHLY: the 1st; DAILY and anything else: every day).
bool scheduled_backup_due(const BackupSchedule& schedule, SystemTime now);

enum class SchedulerPass { kNoDatabase, kNotDue, kBackedUp, kBackupFailed, kBackupRefused };

// One pass of the scheduler at `now`: reads the schedule, and when it is due
// makes a backup (with `external_backup_path` as external folder) and
// records today's date in `last_scheduled_backup_date`. A backup refused
// because its restore would be (kBackupRefusedPrefix, backup_create.h) is
// written to the audit log as "BACKUP_REFUSED" with its answer, and today's
// date is recorded as well: the shop's rows do not change by waiting, and
// the check reads the whole shop. The audit row and the date are written in
// one transaction; when they cannot be, the pass answers kBackupFailed and
// is tried again, as is any other failure. A backup refused or failed is kept for the window as a notice
// with its answer (backup_notices.h).
SchedulerPass run_scheduler_pass(const std::string& db_path, SystemTime now);

// What the scheduler's loop needs of time; tests drive it by hand.
class SchedulerClock {
 public:
  virtual ~SchedulerClock() = default;
  virtual SystemTime now() = 0;
  // Waits `period` or until `stop` is requested; false when stopped.
  virtual bool wait(std::stop_token stop, std::chrono::seconds period) = 0;
};

inline constexpr std::chrono::seconds kSchedulerPeriod{60};

// Runs a pass at once and then every kSchedulerPeriod until `stop`. A pass
// that throws (the clock included) is reported on standard error and the
// loop goes on.
void run_backup_scheduler(std::stop_token stop, const std::string& db_path, SchedulerClock& clock);

// The scheduler thread's body with the real clock: never returns.
[[noreturn]] void run_backup_scheduler(const std::string& db_path);

// The tray's "Run Backup Now": one backup without external folder. A
// backup made shows in the backup tab's `last_backup_at`; one refused or
// failed is kept for the window as a notice (backup_notices.h).
void run_backup_now(const std::string& db_path);

}  // namespace qs::backup
