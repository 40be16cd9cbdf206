#include "backup/backup_scheduler.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "backup/backup_create.h"
#include "backup/backup_notices.h"
#include "backup/local_time.h"
#include "core/exception_guard.h"
#include "db/audit_log.h"
#include "db/settings.h"

namespace qs::backup {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool frequency_allows_today(const BackupSchedule& schedule, const std::tm& tm) {
  const std::string frequency = upper(schedule.frequency);
  if (frequency == "WEEKLY") {
    // The weekday's English name, whatever the process's locale.
    static constexpr const char* kDays[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                            "THURSDAY", "FRIDAY", "SATURDAY"};
    return kDays[tm.tm_wday] == upper(schedule.day_of_week);
  }
  if (frequency == "MONTHLY") return tm.tm_mday == 1;
  return true;
}

class SystemSchedulerClock final : public SchedulerClock {
 public:
  SystemTime now() override { return now_utc(); }
  bool wait(std::stop_token stop, std::chrono::seconds period) override {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    return !woken.wait_for(lock, stop, period, [] { return false; }) && !stop.stop_requested();
  }
};

bool record_scheduled_date(db::Connection& conn, SystemTime now) {
  return db::execute(conn,
                     "INSERT INTO settings (key, value, updated_at) "
                     "VALUES ('last_scheduled_backup_date', ?, ?) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                     "updated_at = excluded.updated_at;",
                     local_date(now), format_rfc3339_utc(now))
      .ok();
}

// Who started a backup that nobody watched: the start of what the owner
// reads when it was refused, and when it failed otherwise.
struct Unwatched {
  const char* refused;
  const char* failed;
};
constexpr Unwatched kScheduled{"The scheduled backup was refused. ",
                               "The scheduled backup failed, and is tried again every minute. "};
constexpr Unwatched kFromTray{"The backup started from the tray was refused. ",
                              "The backup started from the tray failed. "};

// Keeps the answer `made` of a backup that was not made for the window
// (backup_notices.h), naming who started it.
void tell_owner(const std::string& db_path, const Unwatched& who, const Error& made,
                SystemTime now) {
  const bool refused = made.text.starts_with(kBackupRefusedPrefix);
  keep_backup_notice(db_path,
                     {std::string(refused ? kNoticeRefused : kNoticeFailed),
                      (refused ? who.refused : who.failed) + made.text, format_rfc3339_utc(now)});
}

}  // namespace

BackupSchedule read_backup_schedule(const db::Connection& conn) {
  BackupSchedule s;
  s.auto_enabled = db::get_setting_or(conn, "backup_auto_enabled", s.auto_enabled);
  s.frequency = db::get_setting_or(conn, "backup_frequency", s.frequency);
  s.time = db::get_setting_or(conn, "backup_time", s.time);
  s.day_of_week = db::get_setting_or(conn, "backup_day_of_week", s.day_of_week);
  s.last_scheduled_date = db::get_setting_or(conn, "last_scheduled_backup_date", "");
  return s;
}

bool scheduled_backup_due(const BackupSchedule& schedule, SystemTime now) {
  if (schedule.auto_enabled != "true" && schedule.auto_enabled != "1") return false;
  return local_text(now, "%H:%M") >= schedule.time &&
         schedule.last_scheduled_date != local_text(now, "%Y-%m-%d") &&
         frequency_allows_today(schedule, local_fields(now));
}

SchedulerPass run_scheduler_pass(const std::string& db_path, SystemTime now) {
  auto conn = db::Connection::open(db_path);
  if (!conn.ok()) return SchedulerPass::kNoDatabase;
  if (!scheduled_backup_due(read_backup_schedule(*conn), now)) return SchedulerPass::kNotDue;
  // The scheduler keeps its connection while backup_now opens its own.
  const auto made = backup_now(db_path, db::get_setting(*conn, "external_backup_path"));
  if (!made.ok()) tell_owner(db_path, kScheduled, made.error(), now);
  if (!made.ok() && !made.error().text.starts_with(kBackupRefusedPrefix)) {
    return SchedulerPass::kBackupFailed;
  }
  // The refusal's audit row and the day marked done are kept together: a
  // pass that cannot write them is tried again, never marked done unlogged.
  auto tx = db::Transaction::begin(*conn, db::Transaction::Mode::kImmediate);
  if (!tx.ok()) return SchedulerPass::kBackupFailed;
  if (!made.ok() && !db::write_audit_text_row(*conn, "BACKUP_REFUSED", "backup", 0, std::nullopt,
                                              made.error().text, format_rfc3339_utc(now))
                         .ok()) {
    return SchedulerPass::kBackupFailed;
  }
  if (!record_scheduled_date(*conn, now) || !tx->commit().ok()) {
    return SchedulerPass::kBackupFailed;
  }
  return made.ok() ? SchedulerPass::kBackedUp : SchedulerPass::kBackupRefused;
}

void run_backup_scheduler(std::stop_token stop, const std::string& db_path, SchedulerClock& clock) {
  do {
    // A pass that throws is reported and the next one runs as planned.
    run_guarded("a scheduled backup", [&] { (void)run_scheduler_pass(db_path, clock.now()); });
  } while (clock.wait(stop, kSchedulerPeriod));
}

void run_backup_scheduler(const std::string& db_path) {
  SystemSchedulerClock clock;
  run_backup_scheduler(std::stop_token(), db_path, clock);
  std::abort();  // a clock without a stop source never stops
}

void run_backup_now(const std::string& db_path) {
  const auto made = backup_now(db_path, std::nullopt);
  if (!made.ok()) tell_owner(db_path, kFromTray, made.error(), now_utc());
}

}  // namespace qs::backup
