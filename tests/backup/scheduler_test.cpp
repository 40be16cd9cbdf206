/*
 * Checks daily backups at three levels: the pure decision whether one is due, a single pass
 * against a real database, and the loop that repeats passes. The tests supply the time themselves,
 * so no test waits for a clock. What a pass decides carries over to the next one through the
 * database and the backups folder, chiefly the setting last_scheduled_backup_date: once it holds
 * today's date, later passes that day do nothing. The tests therefore read that setting, the
 * archives, the audit log and the notices after each pass, and move to a new date when they need
 * another backup.
 */
#include "backup/backup_scheduler.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "backup/backup_create.h"
#include "backup/backup_notices.h"
#include "backup_fixture.h"
#include "db/child_process.h"
#include "db/settings.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;

// A local wall-clock time, whatever the machine's time zone.
SystemTime local(int year, int month, int day, int hour, int minute) {
  // std::tm counts years from 1900 and months from zero, so July 2026 goes in as 126 and 6. The -1
  // in tm_isdst lets mktime work out whether daylight saving applies on that date; a fixed 0 could
  // shift the result by an hour in summer. The cast gives nanoseconds whatever tick the platform's
  // system clock uses.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

// 2026-07-20 is a Monday.
TEST(ScheduledBackupDue, FollowsTheSettings) {
  // Each row sets only the fields it is about and leaves the others at their defaults, which put
  // the backup at 23:00 every day. Frequency is accepted in capitals, but auto_enabled "TRUE" is
  // not. "9:00" never comes due, as when times are compared as text: "23:59" sorts before "9:00"
  // because '2' comes before '9'. The "Sun" row is dated 19 July, a Sunday, so it is the short day
  // name that fails to match, not the date.
  struct Case {
    const char* what;
    BackupSchedule schedule;
    SystemTime now;
    bool due;
  } cases[] = {
      {"defaults before 23:00", {}, local(2026, 7, 20, 22, 59), false},
      {"defaults at 23:00", {}, local(2026, 7, 20, 23, 0), true},
      {"already made today",
       {.last_scheduled_date = "2026-07-20"},
       local(2026, 7, 20, 23, 30),
       false},
      {"made yesterday", {.last_scheduled_date = "2026-07-19"}, local(2026, 7, 20, 23, 30), true},
      {"09:00 at a 14:30 start", {.time = "09:00"}, local(2026, 7, 20, 14, 30), true},
      {"9:00 is never reached", {.time = "9:00"}, local(2026, 7, 20, 23, 59), false},
      {"disabled", {.auto_enabled = "false"}, local(2026, 7, 20, 23, 30), false},
      {"TRUE is not true", {.auto_enabled = "TRUE"}, local(2026, 7, 20, 23, 30), false},
      {"yes is not true", {.auto_enabled = "yes"}, local(2026, 7, 20, 23, 30), false},
      {"1 is true", {.auto_enabled = "1"}, local(2026, 7, 20, 23, 30), true},
      {"weekly monday on a Monday",
       {.frequency = "weekly", .day_of_week = "monday"},
       local(2026, 7, 20, 23, 30),
       true},
      {"weekly monday on a Tuesday",
       {.frequency = "weekly", .day_of_week = "monday"},
       local(2026, 7, 21, 23, 30),
       false},
      {"weekly Sun never",
       {.frequency = "WEEKLY", .day_of_week = "Sun"},
       local(2026, 7, 19, 23, 30),
       false},
      {"HOURLY acts as daily", {.frequency = "HOURLY"}, local(2026, 7, 21, 23, 30), true},
      {"monthly on the 1st", {.frequency = "MONTHLY"}, local(2026, 8, 1, 23, 30), true},
      {"monthly on the 2nd", {.frequency = "MONTHLY"}, local(2026, 8, 2, 23, 30), false},
  };
  for (const Case& c : cases) {
    // The row's name is printed on failure, and EXPECT rather than ASSERT lets the remaining rows
    // still run.
    EXPECT_EQ(scheduled_backup_due(c.schedule, c.now), c.due) << c.what;
  }
}

class SchedulerTest : public BackupTest {
 protected:
  // Opens a connection of its own on each call, so it sees what a pass has committed and not the
  // state of some connection left open. An optional without a value is unequal to any string, so
  // the checks against "" below also require the row to exist.
  std::optional<std::string> setting(const std::string& key) {
    auto conn = db::Connection::open(db_path());
    return db::get_setting(*conn, key);
  }
  size_t archives() { return backup_folder_names().size(); }
};

TEST_F(SchedulerTest, PassMakesOneBackupADayAndRecordsTheDate) {
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 22, 59)), SchedulerPass::kNotDue);
  // 23:00 itself counts as due. The pass one minute later is held back only by the date recorded
  // here, which is why the setting is checked between the two.
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)), SchedulerPass::kBackedUp);
  EXPECT_EQ(setting("last_scheduled_backup_date"), "2026-07-20");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 1)), SchedulerPass::kNotDue);
  EXPECT_EQ(archives(), 1u);
}

TEST_F(SchedulerTest, SettingsWithoutTheEnabledRowStillBackUpDaily) {
  // Removes the row altogether instead of setting it to a false value: a missing row has to count
  // as enabled.
  exec("DELETE FROM settings WHERE key = 'backup_auto_enabled'");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)), SchedulerPass::kBackedUp);
}

TEST_F(SchedulerTest, FailedBackupIsTriedAgainAndRecordsNothing) {
  fs::create_directories(dir_.path() / "data");
  // A regular file under the folder's name keeps the folder from being created, so the backup
  // fails whatever rights the test runs with.
  testing::write_bytes(dir_.path() / "data" / "backups", "a file where the folder belongs");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)), SchedulerPass::kBackupFailed);
  // The date stays empty, and that is what makes the 23:01 pass due again once the obstacle is
  // gone. Had the failure recorded 20 July, that pass would return kNotDue.
  EXPECT_EQ(setting("last_scheduled_backup_date"), "");
  fs::remove(dir_.path() / "data" / "backups");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 1)), SchedulerPass::kBackedUp);
}

// A backup its restore would refuse (a value another hand wrote since the
// start) is made neither now nor at the next pass: the refusal goes to the
// audit log and the day counts as done.
TEST_F(SchedulerTest, ABackupItsRestoreWouldRefuseIsLoggedOnceADay) {
  // SQLite keeps text that does not look like a number as text even in a numeric column, so this
  // row goes in although its amount is unusable.
  exec(
      "INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES ('2026-07-20', "
      "'lots', '2026-07-20T09:00:00+00:00', '2026-07-20T09:00:00+00:00')");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)),
            SchedulerPass::kBackupRefused);
  EXPECT_EQ(setting("last_scheduled_backup_date"), "2026-07-20");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 1)), SchedulerPass::kNotDue);
  EXPECT_EQ(archives(), 0u);
  auto conn = db::Connection::open(db_path());
  // Counted after both passes, so a second refusal logged at 23:01 would make it 2. The pattern
  // requires the entry to name the table and the column, which is what someone needs to find the
  // bad value.
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT count(*) FROM audit_logs WHERE action = "
                                 "'BACKUP_REFUSED' AND details LIKE 'Nothing was backed up: % "
                                 "table \"expenses\", column \"amount\": %'"),
            1);
}

// A refusal whose audit row cannot be written leaves the day undone, so the
// next pass logs it: the day is never marked done with nothing logged.
TEST_F(SchedulerTest, ARefusalThatCannotBeLoggedIsTriedAgain) {
  exec(
      "INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES ('2026-07-20', "
      "'lots', '2026-07-20T09:00:00+00:00', '2026-07-20T09:00:00+00:00')");
  // The trigger aborts each insert into audit_logs, which imitates a full disk for that one table
  // while the rest of the database stays writable. The date could therefore still be saved, and
  // the test shows that it is not.
  exec(
      "CREATE TRIGGER audit_full BEFORE INSERT ON audit_logs "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  // The same bad row as in the test before, yet the outcome is kBackupFailed and not
  // kBackupRefused: the refusal only stands once it has been logged.
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)), SchedulerPass::kBackupFailed);
  EXPECT_EQ(setting("last_scheduled_backup_date"), "");
  exec("DROP TRIGGER audit_full");
  EXPECT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 1)),
            SchedulerPass::kBackupRefused);
  EXPECT_EQ(setting("last_scheduled_backup_date"), "2026-07-20");
  auto conn = db::Connection::open(db_path());
  EXPECT_EQ(testing::query_count(*conn,
                                 "SELECT count(*) FROM audit_logs WHERE action = 'BACKUP_REFUSED'"),
            1);
}

// A backup that nobody watched and that was not made stays in the window's
// notices, with the backup's own answer, until a backup is made.
TEST_F(SchedulerTest, AScheduledOrTrayBackupNotMadeIsKeptAsANoticeUntilABackupIsMade) {
  // Checks that there is exactly one notice and returns it. ASSERT cannot be used in a lambda that
  // returns a value, so an empty list yields a blank notice instead of an index past the end, and
  // the caller's checks then fail normally.
  const auto only_notice = [&] {
    const std::vector<BackupNotice> notices = backup_notices(db_path());
    EXPECT_EQ(notices.size(), 1u);
    return notices.empty() ? BackupNotice{} : notices[0];
  };
  // Refused, naming the value that stops it: text where a number belongs.
  exec(
      "INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES ('2026-07-20', "
      "'lots', '2026-07-20T09:00:00+00:00', '2026-07-20T09:00:00+00:00')");
  ASSERT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)),
            SchedulerPass::kBackupRefused);
  BackupNotice notice = only_notice();
  EXPECT_EQ(notice.kind, kNoticeRefused);
  EXPECT_TRUE(notice.text.starts_with(std::string("The scheduled backup was refused. ") +
                                      kBackupRefusedPrefix))
      << notice.text;
  EXPECT_NE(notice.text.find("table \"expenses\", column \"amount\""), std::string::npos)
      << notice.text;
  // The notice carries the time handed to the pass, not the machine's clock, written in UTC
  // although the schedule works in local time.
  EXPECT_EQ(notice.at, format_rfc3339_utc(local(2026, 7, 20, 23, 0)));
  // The tray's refusal takes the place of the scheduled one: only_notice would fail if both were
  // kept.
  run_backup_now(db_path());
  notice = only_notice();
  EXPECT_TRUE(notice.text.starts_with(
      std::string("The backup started from the tray was refused. ") + kBackupRefusedPrefix))
      << notice.text;
  exec("DELETE FROM expenses");
  ASSERT_TRUE(backup_now(db_path(), std::nullopt).ok());
  EXPECT_TRUE(backup_notices(db_path()).empty());

  // Failed: a file where the backups folder belongs.
  fs::remove_all(backups());
  // The backup just made left a real folder here, so it has to be removed before a file can take
  // its name.
  testing::write_bytes(backups(), "a file where the folder belongs");
  // From here on each part uses a later date. The refusal already marked 20 July as done, and
  // another pass on that day would return kNotDue without trying anything.
  ASSERT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 21, 23, 0)), SchedulerPass::kBackupFailed);
  notice = only_notice();
  EXPECT_EQ(notice.kind, kNoticeFailed);
  EXPECT_TRUE(
      notice.text.starts_with("The scheduled backup failed, and is tried again every minute. "))
      << notice.text;
  // A tray backup is not repeated by the loop, so its text must not promise another try as the
  // scheduled one does.
  run_backup_now(db_path());
  EXPECT_TRUE(only_notice().text.starts_with("The backup started from the tray failed. "));
  fs::remove(backups());
  ASSERT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 21, 23, 1)), SchedulerPass::kBackedUp);
  EXPECT_TRUE(backup_notices(db_path()).empty());

  // Made, without its copy: the USB stick is not plugged in.
  const fs::path usb = dir_.path() / "usb";
  // The path is stored while the folder does not exist. The pass below still returns kBackedUp,
  // because the local archive was made; only the notice tells that the copy is missing.
  exec("INSERT INTO settings (key, value, updated_at) VALUES ('external_backup_path', '" +
       usb.string() + "', '2026-07-20T09:00:00+00:00')");
  ASSERT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 22, 23, 0)), SchedulerPass::kBackedUp);
  EXPECT_EQ(only_notice().kind, kNoticeCopyNotMade);
  fs::create_directories(usb);
  ASSERT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 23, 23, 0)), SchedulerPass::kBackedUp);
  EXPECT_TRUE(backup_notices(db_path()).empty());
}

// A notice outlives the program that gave it: a pass in another process,
// which then ends as a restarted program's would, leaves it for this one to
// read, until a backup made here settles it.
TEST_F(SchedulerTest, ANoticeOutlivesARestartUntilABackupIsMade) {
  const fs::path usb = dir_.path() / "usb";
  const std::string expense =
      "INSERT INTO expenses (id, expense_date, amount, created_at, updated_at) VALUES (7, "
      "'2026-07-20', 'lots', '2026-07-20T09:00:00+00:00', '2026-07-20T09:00:00+00:00')";
  // Each case pairs a way to bring about one kind of notice with the step that removes the
  // obstacle. The lambdas capture by reference, which holds because they run only inside this
  // test. The expense has a fixed id so that its mend deletes just that row.
  const struct {
    std::string_view kind;
    std::function<void()> cause;
    std::function<void()> mend;
  } cases[] = {
      {kNoticeRefused, [&] { exec(expense); }, [&] { exec("DELETE FROM expenses WHERE id = 7"); }},
      {kNoticeFailed,
       [&] {
         fs::remove_all(backups());
         testing::write_bytes(backups(), "a file where the folder belongs");
       },
       [&] { fs::remove(backups()); }},
      {kNoticeCopyNotMade,
       [&] {
         exec("INSERT INTO settings (key, value, updated_at) VALUES ('external_backup_path', '" +
              usb.string() + "', '2026-07-20T09:00:00+00:00')");
       },
       [&] { fs::create_directories(usb); }},
  };
  // The cases run on the nights of 20, 21 and 22 July. The refusal in the first case marks its day
  // as done, so a shared date would leave the next case's pass with nothing to do.
  int day = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    c.cause();
    const SystemTime night = local(2026, 7, day++, 23, 0);
    {
      // The pass's result is dropped because the parent judges by the notice alone; a failed
      // expectation inside the child would not count in this process. The zero returned is the
      // exit status that wait checks, which shows that the child ended normally before the notices
      // are read.
      testing::ChildProcess earlier([&](int) {
        (void)run_scheduler_pass(db_path(), night);
        return 0;
      });
      ASSERT_TRUE(earlier.running());
      EXPECT_EQ(earlier.wait(), 0);
    }
    const std::vector<BackupNotice> kept = backup_notices(db_path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, c.kind);
    EXPECT_FALSE(kept[0].text.empty());
    c.mend();
    // The stored external folder is passed along so that the last case's backup makes its copy
    // too, now that the folder exists.
    ASSERT_TRUE(backup_now(db_path(), setting("external_backup_path")).ok());
    EXPECT_TRUE(backup_notices(db_path()).empty());
  }
}

TEST_F(SchedulerTest, ScheduledBackupGoesToTheExternalFolder) {
  const fs::path usb = dir_.path() / "usb";
  fs::create_directories(usb);
  exec("INSERT INTO settings (key, value, updated_at) VALUES ('external_backup_path', '" +
       usb.string() + "', '2026-07-20T09:00:00+00:00')");
  ASSERT_EQ(run_scheduler_pass(db_path(), local(2026, 7, 20, 23, 0)), SchedulerPass::kBackedUp);
  // Counts whatever lies in the folder, so a leftover partial file beside the archive would fail
  // the test as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(usb), fs::directory_iterator()), 1);
}

// Hands out the given times one pass at a time, then stops the loop; a
// missing time throws something that is not a std::exception.
class ScriptedClock final : public SchedulerClock {
 public:
  struct Broken {};
  explicit ScriptedClock(std::deque<std::optional<SystemTime>> times) : times_(std::move(times)) {}
  SystemTime now() override {
    // The time is copied out before pop_front destroys it, and removed before the throw, so a
    // missing time is used up and the next call moves on. The queue must not be empty here; wait
    // returns false once it is, which ends the loop before another call.
    const std::optional<SystemTime> t = times_.front();
    times_.pop_front();
    if (!t) throw Broken{};
    return *t;
  }
  // Returns at once and only records the period asked for. The answer is true while times remain,
  // so a script of five times gives five waits, the last of which stops the loop.
  bool wait(std::stop_token, std::chrono::seconds period) override {
    waits.push_back(period);
    return !times_.empty();
  }
  std::vector<std::chrono::seconds> waits;

 private:
  std::deque<std::optional<SystemTime>> times_;
};

TEST_F(SchedulerTest, LoopRunsAPassAtOnceThenEveryMinute) {
  ScriptedClock clock({local(2026, 7, 20, 22, 59), local(2026, 7, 20, 23, 0),
                       local(2026, 7, 20, 23, 1), local(2026, 7, 21, 0, 1),
                       local(2026, 7, 21, 23, 5)});
  // A default stop_token can never be asked to stop, so the loop ends only through the clock. The
  // passes give: not due, backed up, already made, a new day but before 23:00, backed up.
  run_backup_scheduler(std::stop_token(), db_path(), clock);
  EXPECT_EQ(clock.waits, std::vector<std::chrono::seconds>(5, kSchedulerPeriod));
  EXPECT_EQ(archives(), 2u);  // 20 July 23:00 and 21 July 23:05
  EXPECT_EQ(setting("last_scheduled_backup_date"), "2026-07-21");
}

TEST_F(SchedulerTest, APassThatThrowsLeavesTheLoopRunning) {
  ScriptedClock clock({std::nullopt, local(2026, 7, 20, 23, 0)});
  run_backup_scheduler(std::stop_token(), db_path(), clock);
  // Two waits show that the loop waited after the throwing pass as after any other, and did not
  // retry at once or end.
  EXPECT_EQ(clock.waits.size(), 2u);
  EXPECT_EQ(archives(), 1u);
}

TEST_F(SchedulerTest, TrayBackupLeavesTheScheduleAlone) {
  run_backup_now(db_path());
  EXPECT_EQ(archives(), 1u);
  // Still empty, so that night's scheduled backup is made all the same. run_backup_now takes no
  // time, so for last_backup_at only its presence can be checked.
  EXPECT_EQ(setting("last_scheduled_backup_date"), "");
  EXPECT_TRUE(setting("last_backup_at").has_value());
}

}  // namespace
}  // namespace qs::backup
