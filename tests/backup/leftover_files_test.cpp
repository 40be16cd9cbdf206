// A backup or restore killed at any step leaves no plain copy of the shop
// that the start's clean-up does not remove, and loses nothing of the live
// database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "backup/backup_create.h"
#include "backup/leftover_files.h"
#include "backup/restore.h"
#include "backup/sealed_payload.h"
#include "core/durable_file.h"
#include "db/query_value.h"
#include "restore_fixture.h"
#include "shell/shell_files.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::RestoreTest;
using testing::write_bytes;

// Kills the process when a restore reaches `stage`.
class KillAtStage : public RestoreWatcher {
 public:
  explicit KillAtStage(RestoreStage stage) : stage_(stage) {}
  void reached(RestoreStage stage) override {
    if (stage == stage_) ::raise(SIGKILL);
  }

 private:
  RestoreStage stage_;
};

// Kills the process halfway through its first write (with `folder`, its
// first write of a file in that folder): a ".part" file stays.
class KillWhileWriting : public FileSteps {
 public:
  KillWhileWriting() = default;
  explicit KillWhileWriting(const fs::path& folder) : folder_(fs::canonical(folder)) {}
  int write(int fd, std::string_view bytes) override {
    if (!folder_.empty() &&
        fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).parent_path() != folder_) {
      return FileSteps::write(fd, bytes);
    }
    (void)FileSteps::write(fd, bytes.substr(0, bytes.size() / 2));
    ::raise(SIGKILL);
    return EIO;
  }

 private:
  fs::path folder_;
};

// Runs `work` in a child process and waits for it; true when it was killed.
bool killed_while_running(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

class LeftoverFilesTest : public RestoreTest {
 protected:
  // Everything in the backups folder that is not a finished archive.
  std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    for (const std::string& name : backup_folder_names()) {
      if (!(name.starts_with("backup_") && name.ends_with(".zip"))) found.push_back(name);
    }
    return found;
  }
  std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += name + " ";
    return out;
  }
};

TEST_F(LeftoverFilesTest, KilledRestoresAndBackupsLeaveNothingAfterTheStartsCleanUp) {
  add_marker("live");
  const std::string archive = backup_now(db_path(), std::nullopt).value();
  const fs::path sealed_bare = dir_.path() / "sealed.db";
  write_bytes(sealed_bare, encrypt_bytes(read_bytes(copy_of_live("bare.db"))).value());
  const std::string picked = (dir_.path() / "bare.db").string();

  struct Case {
    std::string name;
    std::function<void()> work;
  };
  std::vector<Case> cases;
  const std::pair<const char*, RestoreStage> stages[] = {{"unpacked", RestoreStage::kUnpacked},
                                                         {"checked", RestoreStage::kChecked},
                                                         {"rebuilt", RestoreStage::kRebuilt},
                                                         {"live saved", RestoreStage::kLiveSaved},
                                                         {"replaced", RestoreStage::kReplaced}};
  for (const auto& [label, stage] : stages) {
    cases.push_back({std::string("restore_backup at ") + label, [&, stage] {
                       KillAtStage kill(stage);
                       ScopedRestoreWatcher watch(kill);
                       (void)restore_backup(db_path(), archive);
                     }});
    cases.push_back({std::string("restore_from_file_path at ") + label, [&, stage] {
                       KillAtStage kill(stage);
                       ScopedRestoreWatcher watch(kill);
                       (void)restore_from_file_path(db_path(), picked);
                     }});
  }
  cases.push_back({"restore writing a sealed bare copy", [&] {
                     KillWhileWriting kill;
                     ScopedFileSteps use(kill);
                     (void)restore_from_file_path(db_path(), sealed_bare.string());
                   }});
  cases.push_back({"backup writing its scratch files", [&] {
                     KillWhileWriting kill;
                     ScopedFileSteps use(kill);
                     (void)backup_now(db_path(), std::nullopt);
                   }});
  cases.push_back({"backup writing its archive", [&] {
                     KillWhileWriting kill(backups());
                     ScopedFileSteps use(kill);
                     (void)backup_now(db_path(), std::nullopt);
                   }});

  for (const Case& c : cases) {
    ASSERT_TRUE(killed_while_running(c.work)) << c.name;
    if (c.name.find("writing") != std::string::npos) {
      EXPECT_FALSE(leftovers().empty()) << c.name << ": the kill left nothing to clean";
    }
    remove_leftover_files(backups());
    EXPECT_TRUE(leftovers().empty()) << c.name << " left " << joined(leftovers());
    auto live = db::Connection::open(db_path());
    EXPECT_EQ(db::query_text(*live, "PRAGMA integrity_check").value(), "ok") << c.name;
    EXPECT_TRUE(has_marker("live")) << c.name;
  }
}

// A backup or restore begins by removing what a killed one left: the
// temporaries of its writes and its scratch folders, with the copies of the
// shop in them.
TEST_F(LeftoverFilesTest, EachBackupAndRestoreRemovesWhatAKilledOneLeft) {
  const std::string archive = backup_now(db_path(), std::nullopt).value();
  const std::string ended = "." + std::to_string(0x3ffffffe) + ".0123456789abcdef.part";
  const std::vector<std::string> scratch = {
      "temp_restore.db", "temp_restore.db-wal", "temp_restore_rebuilt.db",
      "temp_restore_rebuilt.db-journal", "temp_backup_20260101_000000.db"};
  const std::function<bool()> operations[] = {
      [&] { return backup_now(db_path(), std::nullopt).ok(); },
      [&] { return restore_backup(db_path(), archive).ok(); },
      [&] { return restore_from_file_path(db_path(), db_path()).ok(); },
  };
  for (const auto& operation : operations) {
    write_bytes(backups() / ("backup_20260101_000000.zip" + ended), "plain shop data");
    fs::create_directory(backups() / ("scratch" + ended), backups());
    fs::permissions(backups() / ("scratch" + ended), fs::perms::owner_all);
    for (const std::string& name : scratch) {
      write_bytes(backups() / ("scratch" + ended) / name, "plain shop data");
    }
    ASSERT_TRUE(operation());
    EXPECT_TRUE(leftovers().empty()) << joined(leftovers());
  }
}

// Files of the owner's that end like a temporary or begin like a restore's
// copy, and a temporary whose write is still running, stay through every
// backup and restore: only temporaries of the program's own form, whose
// writers have ended, go.
TEST_F(LeftoverFilesTest, OnlyTheProgramsOwnTemporariesOfEndedWritersGo) {
  const std::string archive = backup_now(db_path(), std::nullopt).value();
  const std::vector<std::string> owners = {"holiday-photos.part", "notes.part",
                                           "temp_restore_my_notes.txt", "temp_backup_plan.db"};
  for (const std::string& name : owners) write_bytes(backups() / name, "the owner's");
  const std::function<bool()> operations[] = {
      [&] { return backup_now(db_path(), std::nullopt).ok(); },
      [&] { return restore_backup(db_path(), archive).ok(); },
      [&] { return restore_from_file_path(db_path(), db_path()).ok(); },
  };
  for (const auto& operation : operations) ASSERT_TRUE(operation());
  for (const std::string& name : owners) {
    EXPECT_EQ(read_bytes(backups() / name), "the owner's") << name;
  }
}

// A write in progress when the backups folder is cleaned keeps its
// temporary and ends as it began.
class CleanWhileWriting : public FileSteps {
 public:
  explicit CleanWhileWriting(fs::path folder) : folder_(std::move(folder)) {}
  int write(int fd, std::string_view bytes) override {
    remove_leftover_files(folder_);
    return FileSteps::write(fd, bytes);
  }

 private:
  fs::path folder_;
};

TEST_F(LeftoverFilesTest, ATemporaryWhoseWriteRunsStays) {
  fs::create_directories(backups());
  CleanWhileWriting clean(backups());
  ScopedFileSteps use(clean);
  EXPECT_EQ(write_file_durably(backups() / "notes.txt", "written"), 0);
  EXPECT_EQ(read_bytes(backups() / "notes.txt"), "written");
}

// The names in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A write killed halfway leaves its temporary beside the file it was
// writing, anywhere: the next write of that file there removes it, and the
// next backup those of the archives' copies in its external folder. Names
// the program does not make, and a temporary still being written, stay.
TEST_F(LeftoverFilesTest, AKilledWritesTemporaryGoesWithTheNextWriteThere) {
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const fs::path chosen = out / "report.csv";
  ASSERT_TRUE(killed_while_running([&] {
    KillWhileWriting kill;
    ScopedFileSteps use(kill);
    (void)shell::write_text_file(chosen.string(), std::string(4096, 'r'), "");
  }));
  // The backup's external copy.
  ASSERT_TRUE(killed_while_running([&] {
    KillWhileWriting kill(out);
    ScopedFileSteps use(kill);
    (void)backup_now(db_path(), out.string());
  }));
  const std::vector<std::string> killed = names_in(out);
  ASSERT_EQ(killed.size(), 2u) << joined(killed);
  // A temporary of the same file that an ended process left, names of other
  // forms, and a temporary of the same file that a running process (this
  // one's parent) is writing.
  const std::string ended = std::to_string(0x3ffffffe);  // above any process number
  write_bytes(out / ("report.csv." + ended + ".0123456789abcdef.part"), "left");
  const std::vector<std::string> kept = {
      "report.csv.part",
      "report.csv.0123456789abcdef.part",
      "other.csv." + ended + ".0123456789abcdef.part",
      "report.csv." + ended + ".0123456789abcdef.part.txt",
      "report.csv." + ended + ".0123.part",
      "report.csv." + std::to_string(::getppid()) + ".fedcba9876543210.part"};
  for (const std::string& name : kept) write_bytes(out / name, "someone else's");

  ASSERT_TRUE(shell::write_text_file(chosen.string(), "report", "").ok());
  const std::string archive = backup_now(db_path(), out.string()).value();
  std::vector<std::string> expected = kept;
  expected.push_back("report.csv");
  expected.push_back(archive);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(out), expected);
}

}  // namespace
}  // namespace qs::backup
