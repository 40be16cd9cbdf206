/*
 * Makes real backups of a temporary shop database and checks what is left on disk: the sealed
 * archive, its name, the external copy, the recorded time and the notices. The usual path is to
 * call backup_now, open the sealed file with open_archive, unzip it and compare its rows with
 * those read from the live database beforehand. Failures and observations are injected by
 * replacing the file steps for a scope, and equal timestamps by freezing the clock. Other tests
 * run backups side by side, during another connection's commits, or after processes that ended
 * half-way.
 */
#include "backup/backup_create.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <optional>
#include <regex>
#include <thread>

#include "backup/backup_archive.h"
#include "backup/backup_notices.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "backup_fixture.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "support/patience.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;
using testing::database_content;
using testing::read_bytes;

// The archive inside a sealed backup file.
std::string open_archive(const fs::path& path) {
  // A function that returns a value cannot use ASSERT, so a failed decryption is recorded and an
  // empty string handed on, which the caller's own checks then reject.
  auto opened = decrypt_bytes(read_bytes(path));
  EXPECT_TRUE(opened.ok()) << opened.error().text;
  return opened.ok() ? *opened : std::string();
}

TEST_F(BackupTest, ArchiveHoldsOneDeflateEntryEqualToTheLiveDatabase) {
  exec(
      "INSERT INTO customers (customer_code, name, mobile, created_at, updated_at) "
      "VALUES ('CUST-900001', 'Backup Marker', '0500000001', '2026-01-02T09:00:00+00:00', "
      "'2026-01-02T09:00:00+00:00')");
  // Read before the backup, because backup_now also writes last_backup_at into the live settings.
  // The archive must equal this earlier state, so the copy is taken before that time is recorded.
  const std::string before = database_content(db_path());
  auto name = backup_now(db_path(), std::nullopt);
  ASSERT_TRUE(name.ok()) << name.error().text;
  // Eight digits of date and six of time, as in backup_20260719_120000.zip. regex_match must cover
  // the whole name, so nothing may stand before or after.
  EXPECT_TRUE(std::regex_match(*name, std::regex(R"(backup_\d{8}_\d{6}\.zip)"))) << *name;
  EXPECT_EQ(backup_folder_names(), std::vector<std::string>{*name});  // no temporary copy left

  const std::string archive = open_archive(backups() / *name);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer: it still belongs to `archive`, which must outlive
  // `za`. Once the open succeeds, `za` owns the source and zip_close releases it.
  zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  // ZIP_CHECKCONS makes the open fail when the archive's local headers and its central directory
  // disagree.
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(za, nullptr) << zip_error_strerror(&error);
  ASSERT_EQ(zip_get_num_entries(za, 0), 1);
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
  EXPECT_STREQ(st.name, "laundry.db");
  EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
  EXPECT_EQ(st.encryption_method, ZIP_EM_NONE);
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  ASSERT_EQ(zip_file_get_external_attributes(za, 0, 0, &opsys, &attributes), 0);
  EXPECT_EQ(opsys, ZIP_OPSYS_UNIX);
  // For a Unix entry the upper 16 bits hold the file mode. Octal 0100755, a regular file with
  // rwxr-xr-x, is 0x81ED, so the whole value is 0x81ED0000.
  EXPECT_EQ(attributes, 0100755u << 16);
  EXPECT_EQ(zip_file_extra_fields_count(za, 0, ZIP_FL_LOCAL), 0);
  EXPECT_EQ(zip_file_extra_fields_count(za, 0, ZIP_FL_CENTRAL), 0);
  // Starts at 1 so that the 0 expected below can only have been written by the call.
  zip_uint32_t comment_length = 1;
  zip_get_archive_comment(za, reinterpret_cast<int*>(&comment_length), 0);
  EXPECT_EQ(comment_length, 0u);
  zip_close(za);

  const std::string unpacked = (dir_.path() / "unpacked.db").string();
  ASSERT_TRUE(testing::unzip_archive_bytes(archive, unpacked).ok());
  const std::string bytes = read_bytes(unpacked);
  // Bytes 18 and 19 of an SQLite file are its write and read format versions: 1 stands for a
  // rollback journal, 2 for WAL.
  EXPECT_EQ(bytes[18], 1);  // rollback journal: opens by itself
  EXPECT_EQ(bytes[19], 1);
  EXPECT_TRUE(database_content(unpacked) == before);
}

// The real steps, keeping the bytes written to the twin of the copy that
// the restore's steps judge (written on the backing-up thread alone; the
// archive's writes, on the packing thread, are only looked at).
class TwinBytesSteps : public FileSteps {
 public:
  // A write gets just a descriptor, so the file's name is looked up through /proc/self/fd. If the
  // lookup fails the path is empty, matches nothing, and the bytes are still written as usual.
  int write(int fd, std::string_view bytes) override {
    std::error_code ec;
    const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (file.filename().string().ends_with(".proof.db")) twin_.append(bytes);
    return FileSteps::write(fd, bytes);
  }
  const std::string& twin() const { return twin_; }

 private:
  std::string twin_;
};

// The restore's verdict is a function of the database's bytes: the bytes
// the backup's proof judged are the bytes its archive unpacks to.
TEST_F(BackupTest, TheProofJudgesExactlyTheBytesTheArchiveHolds) {
  TwinBytesSteps steps;
  // Held in an optional so that the recording can be ended right after the backup, before the
  // archive is unpacked.
  std::optional<ScopedFileSteps> use(steps);
  auto name = backup_now(db_path(), std::nullopt);
  use.reset();
  ASSERT_TRUE(name.ok()) << name.error().text;
  const std::string unpacked = (dir_.path() / "unpacked.db").string();
  ASSERT_TRUE(testing::unzip_archive_bytes(open_archive(backups() / *name), unpacked).ok());
  const std::string archived = read_bytes(unpacked);
  // Without this, two empty strings would compare equal and the test would prove nothing.
  ASSERT_FALSE(archived.empty());
  // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not two whole
  // databases.
  EXPECT_TRUE(steps.twin() == archived)
      << steps.twin().size() << " bytes judged, " << archived.size() << " archived";
}

TEST_F(BackupTest, RecordsLastBackupTimeInUtc) {
  ASSERT_TRUE(backup_now(db_path(), std::nullopt).ok());
  auto conn = db::Connection::open(db_path());
  const auto value =
      testing::query_text(*conn, "SELECT value FROM settings WHERE key = 'last_backup_at'");
  const auto updated =
      testing::query_text(*conn, "SELECT updated_at FROM settings WHERE key = 'last_backup_at'");
  ASSERT_TRUE(value.has_value());
  // The offset must read +00:00, so a local time with another offset fails; fractions of a second
  // are optional.
  EXPECT_TRUE(
      std::regex_match(*value, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00)")))
      << *value;
  // The row's own stamp is the same text as its value, so both come from one reading of the time.
  EXPECT_EQ(updated, value);
}

TEST_F(BackupTest, BackupsStartedInOneSecondGetTheirOwnNames) {
  const SystemTime fixed = now_utc();
  // With the clock standing still the three backups share one timestamp, so their names must be
  // told apart by something other than the time passing.
  ScopedClockOverride clock([fixed] { return fixed; });
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(backup_now(db_path(), std::nullopt).value());
  // std::unique compares neighbours, so the names are sorted first; the sorted order is also the
  // one backup_folder_names returns.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(backup_folder_names(), names);
}

TEST_F(BackupTest, BackupsFromSeveralThreadsTakeTurns) {
  // Sized before any thread starts: a thread writes to its own element through a reference, so the
  // vector must not grow and needs no lock.
  std::vector<std::string> names(4);
  {
    // The jthreads join when this scope ends, so the names are complete before they are sorted and
    // compared.
    std::vector<std::jthread> threads;
    for (auto& name : names) {
      threads.emplace_back([&] { name = backup_now(db_path(), std::nullopt).value(); });
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(backup_folder_names(), names);
}

TEST_F(BackupTest, ExternalCopyOnlyIntoAnExistingFolder) {
  const fs::path external = dir_.path() / "usb";
  fs::create_directories(external);
  testing::write_bytes(dir_.path() / "a-file", "x");
  struct Case {
    std::optional<std::string> folder;
    bool copied;
  } cases[] = {
      {std::nullopt, false},
      {"", false},
      {"   ", false},
      {(dir_.path() / "missing").string(), false},
      {(dir_.path() / "a-file").string(), false},
      {external.string(), true},
  };
  for (const Case& c : cases) {
    auto name = backup_now(db_path(), c.folder);
    ASSERT_TRUE(name.ok()) << name.error().text;
    EXPECT_EQ(fs::exists(external / *name), c.copied) << c.folder.value_or("(none)");
    if (c.copied) {
      // The external copy is the sealed file byte for byte, not the archive inside it.
      EXPECT_TRUE(read_bytes(external / *name) == read_bytes(backups() / *name));
    }
  }
}

// The real steps, except that nothing can be created in one folder, as on
// a full disk.
class FullFolderSteps : public FileSteps {
 public:
  // Remembers the folder by device and inode, because create is handed an open descriptor and not
  // a path to compare.
  explicit FullFolderSteps(const fs::path& folder) {
    struct stat st {};
    EXPECT_EQ(::stat(folder.c_str(), &st), 0);
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  // Fails before the real step runs, so nothing appears in the chosen folder. Creation elsewhere
  // goes through, which lets the backup itself succeed while its copy fails.
  int create(int folder, const std::string& name, mode_t mode, int& fd) override {
    struct stat st {};
    if (::fstat(folder, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) return ENOSPC;
    return FileSteps::create(folder, name, mode, fd);
  }

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// The USB stick not plugged in, a file where the folder should be, a full
// disk: the backup stands, and the owner is told why its copy is missing
// until a copy is made.
TEST_F(BackupTest, AnExternalCopyNotMadeIsKeptAsANoticeWithItsReason) {
  const fs::path usb = dir_.path() / "usb";
  const fs::path full = dir_.path() / "full-usb";
  fs::create_directories(usb);
  fs::create_directories(full);
  testing::write_bytes(dir_.path() / "a-file", "x");
  FullFolderSteps full_disk(full);
  struct Case {
    fs::path folder;
    const char* why;  // nullptr: the copy is made
  } cases[] = {
      {dir_.path() / "missing",
       "that folder does not exist. Plug in the drive that holds it, or create the folder; the "
       "next backup is copied there."},
      {dir_.path() / "a-file",
       "that is a file, not a folder. Move that file away and create the folder in its place; "
       "the next backup is copied there."},
      {full, "that disk is full. Free some space on it; the next backup is copied there."},
      {usb, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    // Filled just for the full folder, so the other cases meet the real file system. It lasts
    // until the end of the turn, covering the second backup as well.
    std::optional<ScopedFileSteps> steps;
    if (c.folder == full) steps.emplace(full_disk);
    const auto name = backup_now(db_path(), c.folder.string());
    ASSERT_TRUE(name.ok()) << name.error().text;
    EXPECT_TRUE(fs::exists(backups() / *name));
    const std::vector<BackupNotice> notices = backup_notices(db_path());
    if (c.why == nullptr) {
      EXPECT_TRUE(notices.empty());
      EXPECT_TRUE(read_bytes(c.folder / *name) == read_bytes(backups() / *name));
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, kNoticeCopyNotMade);
    EXPECT_EQ(notices[0].text, "The backup \"" + *name + "\" was made, but no copy was put in \"" +
                                   c.folder.string() + "\": " + c.why);
    EXPECT_FALSE(notices[0].at.empty());
    // A backup that asks for no copy leaves the notice standing.
    ASSERT_TRUE(backup_now(db_path(), std::nullopt).ok());
    EXPECT_EQ(backup_notices(db_path()).size(), 1u);
  }
}

TEST_F(BackupTest, WalDatabaseBacksUpToAFileInRollbackMode) {
  {
    auto conn = db::Connection::open(db_path());
    auto wal = db::Statement::prepare(*conn, "PRAGMA journal_mode = WAL");
    ASSERT_EQ(wal->step().value(), true);
    ASSERT_EQ(wal->get_text(0).value(), "wal");
  }
  exec("INSERT INTO expense_categories (name) VALUES ('WAL marker')");
  const std::string before = database_content(db_path());
  auto name = backup_now(db_path(), std::nullopt);
  ASSERT_TRUE(name.ok()) << name.error().text;
  const std::string unpacked = (dir_.path() / "unpacked.db").string();
  ASSERT_TRUE(testing::unzip_archive_bytes(open_archive(backups() / *name), unpacked).ok());
  const std::string bytes = read_bytes(unpacked);
  // The live file is marked 2 for WAL while the backup must be marked 1, with the same rows in it.
  EXPECT_EQ(bytes[18], 1);
  EXPECT_EQ(bytes[19], 1);
  EXPECT_TRUE(database_content(unpacked) == before);
}

TEST_F(BackupTest, FailedCopyLeavesNoTemporaryFile) {
  // 8192 bytes of "x" lack the header SQLite looks for, so the copy fails with SQLite's own text,
  // and the backups folder must be left with no file.
  testing::write_bytes(db_path(), std::string(8192, 'x'));  // not a database
  auto name = backup_now(db_path(), std::nullopt);
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().text, "file is not a database");
  EXPECT_TRUE(backup_folder_names().empty());
}

TEST_F(BackupTest, CopiesLeftByEndedProcessesAreRemoved) {
  fs::create_directories(backups());
  // The scratch folder of a killed backup, with its copy of the shop, that
  // of a running process, and a half-written archive of a killed backup.
  const std::string ours_dead = "scratch." + std::to_string(0x3ffffffe) + ".0123456789abcdef.part";
  // A leftover's name carries the id of the process that made it. The parent of this test is
  // running, so its folder must stay; 0x3ffffffe is 1073741822, above the 4194304 that Linux
  // allows as a limit for process ids, so no process can have it.
  const std::string alive = "scratch." + std::to_string(::getppid()) + ".0123456789abcdef.part";
  const std::string part =
      "backup_20200101_000000.zip." + std::to_string(0x3ffffffe) + ".0123456789abcdef.part";
  for (const std::string& folder : {ours_dead, alive}) {
    fs::create_directory(backups() / folder);
    fs::permissions(backups() / folder, fs::perms::owner_all);
    testing::write_bytes(backups() / folder / "temp_backup_20200101_000000.db", "plaintext");
  }
  testing::write_bytes(backups() / part, std::string(4096, 'z'));
  auto name = backup_now(db_path(), std::nullopt);
  ASSERT_TRUE(name.ok());
  // In sorted order "backup_" comes before "scratch.". The dead process's folder and its
  // half-written archive are both gone.
  EXPECT_EQ(backup_folder_names(), (std::vector<std::string>{*name, alive}));
}

TEST_F(BackupTest, CompletesWhileAnotherConnectionCommitsEvery100Ms) {
  // Declared before the writer so that it outlives the thread, which is joined when `writer` is
  // destroyed.
  std::atomic<int> commits{0};
  std::jthread writer([&](std::stop_token stop) {
    auto conn = db::Connection::open(db_path());
    // Inside the lambda this leaves just the thread. The commit count then stays at 0 and the wait
    // below fails the test.
    ASSERT_TRUE(conn.ok());
    while (!stop.stop_requested()) {
      auto r = db::execute_sql(*conn,
                               "INSERT INTO expense_categories (name) "
                               "VALUES ('busy ' || random())");
      // An insert that fails, for instance because the database is locked at that moment, is not
      // counted and the loop goes on.
      if (r.ok()) ++commits;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Two commits prove that the writer is at work before the first backup starts; otherwise all
  // three backups could finish undisturbed.
  ASSERT_TRUE(testing::eventually([&] { return commits >= 2; }));
  for (int i = 0; i < 3; ++i) {
    auto name = backup_now(db_path(), std::nullopt);
    ASSERT_TRUE(name.ok()) << name.error().text;
  }
  writer.request_stop();
}

}  // namespace
}  // namespace qs::backup
