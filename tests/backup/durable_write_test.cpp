// Each step of a durable write failing in turn: nothing that failed is
// reported as made, and no partial file stays where a list would show it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "backup/backup_create.h"
#include "backup/backup_list.h"
#include "backup/full_disk.h"
#include "backup/restore.h"
#include "backup/sealed_payload.h"
#include "backup_fixture.h"
#include "core/durable_file.h"
#include "db/query_value.h"
#include "shell/shell_files.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;
using testing::read_bytes;
using testing::write_bytes;

enum class Step { kCreate, kWrite, kSync, kClose, kRename, kSyncFolder };
constexpr Step kEverySteps[] = {Step::kCreate, Step::kWrite,  Step::kSync,
                                Step::kClose,  Step::kRename, Step::kSyncFolder};

// The real steps, except one that fails as a full disk would. A failing
// write writes half of its bytes first, as a disk filling up does.
class FailingSteps : public FileSteps {
 public:
  explicit FailingSteps(Step failing) : failing_(failing) {}
  int create(int folder, const std::string& name, mode_t mode, int& fd) override {
    return failing_ == Step::kCreate ? ENOSPC : FileSteps::create(folder, name, mode, fd);
  }
  int write(int fd, std::string_view bytes) override {
    if (failing_ != Step::kWrite) return FileSteps::write(fd, bytes);
    (void)FileSteps::write(fd, bytes.substr(0, bytes.size() / 2));
    return ENOSPC;
  }
  int sync(int fd) override { return failing_ == Step::kSync ? EIO : FileSteps::sync(fd); }
  int close(int fd) override {
    const int err = FileSteps::close(fd);
    return failing_ == Step::kClose ? EIO : err;
  }
  int rename(int folder, const std::string& from, const std::string& to) override {
    return failing_ == Step::kRename ? EXDEV : FileSteps::rename(folder, from, to);
  }
  int sync_folder(int folder) override {
    return failing_ == Step::kSyncFolder ? EIO : FileSteps::sync_folder(folder);
  }

 private:
  Step failing_;
};

// The temporary files of durable writes left in `folder`.
int temporaries_in(const fs::path& folder) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found += entry.path().filename().string().ends_with(kPartSuffix) ? 1 : 0;
  }
  return found;
}

// The steps FailingSteps fails as a full disk does, with ENOSPC.
bool fails_for_room(Step step) { return step == Step::kCreate || step == Step::kWrite; }

class DurableWriteTest : public BackupTest {
 protected:
  std::string last_backup_at() {
    auto conn = db::Connection::open(db_path());
    auto value = db::query_text(*conn, "SELECT value FROM settings WHERE key = 'last_backup_at'");
    return value.ok() ? *value : "<none>";
  }
};

TEST_F(DurableWriteTest, BackupFailingAtAnyStepReportsNothingAndLeavesNoArchive) {
  const std::string external = (dir_.path() / "usb").string();
  fs::create_directories(external);
  const std::string before = last_backup_at();
  for (Step step : kEverySteps) {
    SCOPED_TRACE(static_cast<int>(step));
    FailingSteps failing(step);
    ScopedFileSteps use(failing);
    auto name = backup_now(db_path(), external);
    ASSERT_FALSE(name.ok());
    if (fails_for_room(step)) {
      EXPECT_EQ(name.error().text, kBackupDiskFullText);
    } else {
      EXPECT_TRUE(name.error().text.starts_with("Failed to save encrypted backup file: "))
          << name.error().text;
    }
    EXPECT_TRUE(backup_folder_names().empty());
    EXPECT_TRUE(fs::is_empty(external));
    EXPECT_EQ(last_backup_at(), before);
  }
  // With the real steps the same backup is made, and copied out.
  auto name = backup_now(db_path(), external);
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(backup_folder_names(), std::vector<std::string>{*name});
  EXPECT_TRUE(read_bytes(fs::path(external) / *name) == read_bytes(backups() / *name));
}

TEST_F(DurableWriteTest, ExportsAndShellWritesFailingBeforeTheRenameKeepTheOldFile) {
  const std::string name = backup_now(db_path(), std::nullopt).value();
  const fs::path exported = dir_.path() / "exported.zip";
  const fs::path page_file = dir_.path() / "report.csv";
  write_bytes(exported, "older export");
  write_bytes(page_file, "older report");
  for (Step step : {Step::kCreate, Step::kWrite, Step::kSync, Step::kClose, Step::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    FailingSteps failing(step);
    ScopedFileSteps use(failing);
    EXPECT_FALSE(export_backup_file(db_path(), name, exported.string()).ok());
    EXPECT_FALSE(shell::write_text_file(page_file.string(), "new report", "").ok());
    EXPECT_EQ(read_bytes(exported), "older export");
    EXPECT_EQ(read_bytes(page_file), "older report");
    EXPECT_EQ(temporaries_in(dir_.path()), 0);
  }
  ASSERT_TRUE(export_backup_file(db_path(), name, exported.string()).ok());
  EXPECT_TRUE(read_bytes(exported) == read_bytes(backups() / name));
}

// The real steps, except the write of the second piece, which writes half
// of it and fails as a full disk would: a failure mid-way through a file.
class SecondWriteFails : public FileSteps {
 public:
  int write(int fd, std::string_view bytes) override {
    if (++writes_ != 2) return FileSteps::write(fd, bytes);
    (void)FileSteps::write(fd, bytes.substr(0, bytes.size() / 2));
    return ENOSPC;
  }

 private:
  int writes_ = 0;
};

// A file written a piece at a time that fails part-way, by a piece's write
// or by what makes the pieces, leaves no part of it at the chosen name
// (nor a temporary beside it), keeps the file that stood there, and answers
// with a sentence: the write's, or the producer's own.
TEST_F(DurableWriteTest, AFileWrittenInPiecesFailingMidWayLeavesNoPartOfIt) {
  const fs::path kept = dir_.path() / "kept.csv";
  write_bytes(kept, "older export");
  const auto three_pieces = [](const std::function<Status(std::string_view)>& take) -> Status {
    for (const char* piece : {"first,", "second,", "third"}) QS_TRY(take(piece));
    return Status::Ok();
  };
  const auto fails_after_one = [](const std::function<Status(std::string_view)>& take) -> Status {
    QS_TRY(take("first,"));
    return Error{"No payments available to export."};
  };
  for (const fs::path& target : {kept, dir_.path() / "new.csv"}) {
    SCOPED_TRACE(target.string());
    {
      SecondWriteFails failing;
      ScopedFileSteps use(failing);
      const Status status = shell::write_pieces_to_path(target.string(), "", three_pieces);
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().text, std::string(std::strerror(ENOSPC)) + " (os error 28)");
    }
    const Status refused = shell::write_pieces_to_path(target.string(), "", fails_after_one);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text, "No payments available to export.");
    EXPECT_EQ(temporaries_in(dir_.path()), 0);
  }
  EXPECT_EQ(read_bytes(kept), "older export");
  EXPECT_FALSE(fs::exists(dir_.path() / "new.csv"));
  ASSERT_TRUE(shell::write_pieces_to_path(kept.string(), "", three_pieces).ok());
  EXPECT_EQ(read_bytes(kept), "first,second,third");
}

TEST_F(DurableWriteTest, RestoreOfABareFileFailingToWriteItsCopyLeavesTheLiveOne) {
  // Sealed, so that its bytes are written out as they are opened. The copy
  // is a scratch file, made, written and closed: a failure of the steps
  // only a durable write takes (the flushes, the rename) meets the save of
  // the live database that comes before it is replaced.
  const fs::path bare = dir_.path() / "shop.db";
  write_bytes(bare, encrypt_bytes(read_bytes(db_path())).value());
  const std::string live = read_bytes(db_path());
  for (Step step : kEverySteps) {
    SCOPED_TRACE(static_cast<int>(step));
    FailingSteps failing(step);
    ScopedFileSteps use(failing);
    const Status restored = restore_from_file_path(db_path(), bare.string());
    ASSERT_FALSE(restored.ok());
    if (fails_for_room(step)) {
      EXPECT_EQ(restored.error().text, kRestoreDiskFullText);
    } else if (step == Step::kClose) {
      EXPECT_TRUE(restored.error().text.starts_with("Failed to write restored database file: "))
          << restored.error().text;
    } else {
      EXPECT_TRUE(restored.error().text.starts_with(
          "The current database could not be backed up, so nothing was restored: Failed to "
          "save encrypted backup file: "))
          << restored.error().text;
    }
    EXPECT_TRUE(read_bytes(db_path()) == live);
    EXPECT_TRUE(backup_folder_names().empty());
  }
}

// Whichever step meets the full disk, SQLite's text or the operating
// system's, the owner reads that the disk is full and nothing was done.
TEST(DiskFullTextTest, FullDiskTextsReplaceEveryStepsOwnText) {
  struct Case {
    std::string text;
    bool full;
  } cases[] = {
      {db::kDiskFullText, true},
      {"The current database could not be backed up, so nothing was restored: " +
           std::string(db::kDiskFullText),
       true},
      {std::string("Failed to write restored database file: ") + std::strerror(ENOSPC), true},
      {std::strerror(ENOSPC), true},
      {std::string("Failed to save encrypted backup file: ") + std::strerror(EIO), false},
      {"database is locked", false},
  };
  for (const Case& c : cases) {
    for (const char* full_text : {kBackupDiskFullText, kRestoreDiskFullText}) {
      const Status mapped = with_disk_full_text(Error{c.text}, full_text);
      EXPECT_EQ(mapped.error().text, c.full ? full_text : c.text) << c.text;
    }
  }
  EXPECT_TRUE(with_disk_full_text(Status::Ok(), kBackupDiskFullText).ok());
}

}  // namespace
}  // namespace qs::backup
