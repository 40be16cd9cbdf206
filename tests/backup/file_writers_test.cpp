// Every command that writes a file, with something planted where it writes:
// at the name a write through "<destination>.part" used to take, and at the
// destination itself. Whatever stands there (a symbolic or hard link to the
// live database, another file, a folder, a FIFO), the shop's data stays as
// it was, and the command either writes a new file of its own or refuses
// with a sentence that says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "backup/backup_notices.h"
#include "backup/local_time.h"
#include "backup/restore.h"
#include "backup/sealed_payload.h"
#include "backup/temp_file.h"
#include "backup_fixture.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "core/live_database_file.h"
#include "core/unique_fd.h"
#include "live_locks.h"
#include "support/doors.h"
#include "support/shim_vfs.h"

namespace qs::commands {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;
using testing::deleted_database_descriptors;
using testing::DoorAnswer;
using testing::open_and_close_from_another_process;
using testing::read_bytes;

enum class Planted { kSymlink, kLinkOutside, kHardLink, kFile, kFolder, kFifo };
enum class Where { kOldTemporary, kDestination };

const char* name_of(Planted p) {
  switch (p) {
    case Planted::kSymlink:
      return "symbolic link to the live database";
    case Planted::kLinkOutside:
      return "symbolic link to a file outside the program's";
    case Planted::kHardLink:
      return "hard link to the live database";
    case Planted::kFile:
      return "another file";
    case Planted::kFolder:
      return "a folder";
    case Planted::kFifo:
      return "a FIFO";
  }
  return "?";
}

// What a writer must have done when it answered success.
using WroteCheck = std::function<void(const DoorAnswer&)>;

struct Writer {
  std::string name;
  // The names the writer writes (its destination; several for a name that
  // depends on the second it runs), each with the old temporary beside it.
  std::function<std::vector<fs::path>()> destinations;
  std::function<DoorAnswer()> run;
  WroteCheck wrote;
  // Refuses a destination that is the live database, by any link.
  bool refuses_live = false;
  // What it answers for a folder standing at its destination.
  std::string folder_refusal;
};

class FileWritersTest : public BackupTest, public testing::Doors {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    set_db_path(db_path());
    // A shop that makes backups is set up, as every restore leaves it.
    exec("UPDATE settings SET value = 'true' WHERE key = 'setup_complete'");
    exec("INSERT INTO expense_categories (name) VALUES ('the shop''s own row')");
    archive_ = nlohmann::json::parse(invoke("backup_now", {{"externalPath", ""}}).body);
    content_ = shop_data();
  }

  // The shop's rows but the time of the last backup, which every backup
  // moves, and the notices of backups, which one not made keeps.
  std::string shop_data() const {
    std::istringstream rows(testing::database_content(db_path()));
    std::string kept;
    for (std::string row; std::getline(rows, row);) {
      if (row.starts_with("last_backup_at|") ||
          row.starts_with(std::string(backup::kBackupNoticesSetting) + "|")) {
        continue;
      }
      kept += row + "\n";
    }
    return kept;
  }

  void plant(Planted what, const fs::path& at) {
    fs::create_directories(at.parent_path());
    switch (what) {
      case Planted::kSymlink:
        fs::create_symlink(db_path(), at);
        break;
      case Planted::kLinkOutside:
        fs::create_symlink(dir_.path() / "someone-elses.db", at);
        break;
      case Planted::kHardLink:
        fs::create_hard_link(db_path(), at);
        break;
      case Planted::kFile:
        testing::write_bytes(at, "someone else's file");
        break;
      case Planted::kFolder:
        fs::create_directories(at / "inside");
        break;
      case Planted::kFifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
    }
  }

  // "backup_<stamp>.zip" in `folder` for every second a backup started now
  // could take as its name.
  std::vector<fs::path> coming_archives(const fs::path& folder) const {
    std::vector<fs::path> names;
    const SystemTime now = now_utc();
    for (int s = -1; s <= 30; ++s) {
      names.push_back(folder / ("backup_" +
                                backup::local_text(now + std::chrono::seconds(s), "%Y%m%d_%H%M%S") +
                                ".zip"));
    }
    return names;
  }

  // A regular file, not a link, holding `bytes`.
  static void expect_own_file(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path, ec))) << path;
    EXPECT_EQ(fs::hard_link_count(path, ec), 1u) << path;
    EXPECT_TRUE(read_bytes(path) == bytes) << path;
  }

  std::string archive_;
  std::string content_;
};

// The system's own words for a folder at a file's name.
constexpr const char* kFolderText = "Is a directory (os error 21)";
constexpr const char* kRestoreCopyFolderText =
    "Failed to write restored database file: File exists";

TEST_F(FileWritersTest, NothingPlantedAtEitherNameReachesTheShopsData) {
  const fs::path out = dir_.path() / "out";
  const std::string archive_bytes = read_bytes(backups() / archive_);
  const std::vector<Writer> writers = {
      {"write_text_file", [&] { return std::vector<fs::path>{out / "report.csv"}; },
       [&] {
         return invoke("write_text_file",
                       {{"path", (out / "report.csv").string()}, {"content", "junk"}});
       },
       [&](const DoorAnswer&) { expect_own_file(out / "report.csv", "junk"); }, true, kFolderText},
      {"write_app_text_file", [&] { return std::vector<fs::path>{out / "notes.txt"}; },
       [&] {
         return invoke("write_app_text_file",
                       {{"path", (out / "notes.txt").string()}, {"content", "notes"}});
       },
       [&](const DoorAnswer&) { expect_own_file(out / "notes.txt", "notes"); }, true, kFolderText},
      {"write_binary_file", [&] { return std::vector<fs::path>{out / "qr.png"}; },
       [&] {
         return invoke("write_binary_file",
                       {{"path", (out / "qr.png").string()}, {"base64Data", "eHl6"}});
       },
       [&](const DoorAnswer&) { expect_own_file(out / "qr.png", "xyz"); }, true, kFolderText},
      {"export_backup_file", [&] { return std::vector<fs::path>{out / "copy.zip"}; },
       [&] {
         return invoke("export_backup_file", {{"filename", archive_},
                                              {"destinationPath", (out / "copy.zip").string()},
                                              {"destination_path", (out / "copy.zip").string()}});
       },
       [&](const DoorAnswer&) { expect_own_file(out / "copy.zip", archive_bytes); }, true,
       "Is a directory"},
      {"backup_now's external copy", [&] { return coming_archives(out); },
       [&] {
         return invoke("backup_now", {{"externalPath", out.string()}});
       },
       [&](const DoorAnswer& answer) {
         const std::string name = nlohmann::json::parse(answer.body);
         expect_own_file(backups() / name, read_bytes(backups() / name));
         // A folder at the copy's name is not replaced: that copy alone is
         // left out, as any failing external copy is.
         if (fs::is_directory(out / name)) return;
         expect_own_file(out / name, read_bytes(backups() / name));
       }},
      {"backup_now's archive", [&] { return coming_archives(backups()); },
       [&] {
         return invoke("backup_now", {{"externalPath", ""}});
       },
       [&](const DoorAnswer& answer) {
         const std::string name = nlohmann::json::parse(answer.body);
         expect_own_file(backups() / name, read_bytes(backups() / name));
         EXPECT_TRUE(backup::restore_backup(db_path(), name).ok()) << name;
       }},
      {"restore_backup's copy",
       [&] { return std::vector<fs::path>{backups() / "temp_restore.db"}; },
       [&] {
         return invoke("restore_backup", {{"filename", archive_}});
       },
       [&](const DoorAnswer&) {}, false, kRestoreCopyFolderText},
      {"restore_from_file_path's copy",
       [&] { return std::vector<fs::path>{backups() / "temp_restore_external.db"}; },
       [&] {
         const std::string source = (backups() / archive_).string();
         return invoke("restore_from_file_path", {{"filePath", source}, {"file_path", source}});
       },
       [&](const DoorAnswer&) {}, false, kRestoreCopyFolderText},
  };
  for (const Writer& writer : writers) {
    for (Where where : {Where::kOldTemporary, Where::kDestination}) {
      for (Planted planted : {Planted::kSymlink, Planted::kHardLink, Planted::kFile,
                              Planted::kFolder, Planted::kFifo}) {
        SCOPED_TRACE(writer.name + ", " + name_of(planted) + " at the " +
                     (where == Where::kDestination ? "destination" : "old temporary name"));
        std::vector<fs::path> planted_at;
        for (const fs::path& name : writer.destinations()) {
          const fs::path at =
              where == Where::kDestination ? name : fs::path(name.string() + ".part");
          std::error_code ec;
          if (fs::exists(fs::symlink_status(at, ec))) continue;  // an archive made before
          plant(planted, at);
          planted_at.push_back(at);
        }
        const DoorAnswer answer = writer.run();
        EXPECT_TRUE(shop_data() == content_);
        if (answer.ok()) {
          writer.wrote(answer);
        } else {
          // Refused only for what stands at the destination itself, and
          // with the reason.
          EXPECT_EQ(where, Where::kDestination) << answer.body;
          const bool live = planted == Planted::kSymlink || planted == Planted::kHardLink;
          EXPECT_EQ(answer.body,
                    live && writer.refuses_live ? kLiveDatabaseFileText : writer.folder_refusal);
        }
        std::error_code ec;
        fs::remove_all(out, ec);
        for (const fs::path& at : planted_at) fs::remove_all(at, ec);
      }
    }
  }
}

// Restoring from the live database under another name: SQLite would read
// it without its log.
TEST_F(FileWritersTest, HardLinkToTheLiveDatabaseIsRefusedForARestore) {
  const fs::path link = dir_.path() / "shop-link.db";
  fs::create_hard_link(db_path(), link);
  const Status restored = backup::restore_from_file_path(db_path(), link.string());
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().text, backup::kLiveDatabaseLinkText);
  EXPECT_TRUE(shop_data() == content_);
  // By its own name or a symbolic link it is still read through SQLite.
  const fs::path symlink = dir_.path() / "shop-symlink.db";
  fs::create_symlink(db_path(), symlink);
  EXPECT_TRUE(backup::restore_from_file_path(db_path(), symlink.string()).ok());
  EXPECT_TRUE(shop_data() == content_);
}

// Points `link` at `target` in one step, as a program swapping it would.
void point(const fs::path& link, const fs::path& target) {
  const fs::path next = link.string() + ".next";
  fs::create_symlink(target, next);
  fs::rename(next, link);
}

// The real steps, except that the `nth` temporary a whole-file write makes
// first points `link` at `target`: the moment between the check of a chosen
// path and the write through it, taken every time.
class MovingLinkSteps : public FileSteps {
 public:
  MovingLinkSteps(fs::path link, fs::path target, int nth)
      : link_(std::move(link)), target_(std::move(target)), nth_(nth) {}
  int create(int folder, const std::string& name, mode_t mode, int& fd) override {
    if (name.ends_with(kPartSuffix) && ++seen_ == nth_) point(link_, target_);
    return FileSteps::create(folder, name, mode, fd);
  }

 private:
  fs::path link_;
  fs::path target_;
  int nth_;
  int seen_ = 0;
};

// The names in `folder` but SQLite's side files, which come and go with
// every connection.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with("-wal") && !name.ends_with("-shm") && !name.ends_with("-journal")) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A folder link on a writer's path points at an empty folder when the
// command begins and at the database folder once the write has begun: the
// write still lands in the folder the command began with, and the database
// folder gains nothing.
TEST_F(FileWritersTest, AFolderLinkMovedDuringAWriteNeverTakesItToTheDatabaseFolder) {
  const fs::path database_folder = fs::path(db_path()).parent_path();
  const fs::path out = dir_.path() / "out";
  const fs::path moving = dir_.path() / "moving";
  const fs::path own_backups = dir_.path() / "own-backups";
  const std::string chosen = (moving / "laundry.db").string();
  const std::string content(6 << 20, 'x');
  const fs::path sealed_bare = dir_.path() / "sealed.db";
  testing::write_bytes(sealed_bare, backup::encrypt_bytes(read_bytes(db_path())).value());
  const std::string archive_bytes = read_bytes(backups() / archive_);
  struct Case {
    std::string name;
    // The link that moves: a chosen folder, or the backups folder itself.
    fs::path link;
    fs::path first_target;
    // Which whole-file write of the command moves it.
    int nth;
    std::function<DoorAnswer()> run;
    WroteCheck wrote;
  };
  const auto landed = [&](const std::string& bytes) {
    return [&, bytes](const DoorAnswer&) { expect_own_file(out / "laundry.db", bytes); };
  };
  const std::vector<Case> cases = {
      {"write_text_file", moving, out, 1,
       [&] {
         return invoke("write_text_file", {{"path", chosen}, {"content", content}});
       },
       landed(content)},
      {"write_app_text_file", moving, out, 1,
       [&] {
         return invoke("write_app_text_file", {{"path", chosen}, {"content", content}});
       },
       landed(content)},
      {"write_binary_file", moving, out, 1,
       [&] {
         return invoke("write_binary_file", {{"path", chosen}, {"base64Data", "eHl6"}});
       },
       landed("xyz")},
      {"export_backup_file", moving, out, 1,
       [&] {
         return invoke(
             "export_backup_file",
             {{"filename", archive_}, {"destinationPath", chosen}, {"destination_path", chosen}});
       },
       landed(archive_bytes)},
      // The archive is the first write, its copy the second.
      {"backup_now's external copy", moving, out, 2,
       [&] {
         return invoke("backup_now", {{"externalPath", moving.string()}});
       },
       [&](const DoorAnswer& answer) {
         const std::string name = nlohmann::json::parse(answer.body);
         expect_own_file(out / name, read_bytes(backups() / name));
       }},
      {"backup_now's archive", backups(), own_backups, 1,
       [&] {
         return invoke("backup_now", {{"externalPath", ""}});
       },
       [&](const DoorAnswer& answer) {
         const std::string name = nlohmann::json::parse(answer.body);
         EXPECT_TRUE(fs::is_regular_file(own_backups / name)) << name;
       }},
      {"restore_from_file_path's copy", backups(), own_backups, 1,
       [&] {
         const std::string source = sealed_bare.string();
         return invoke("restore_from_file_path", {{"filePath", source}, {"file_path", source}});
       },
       [&](const DoorAnswer&) {}},
  };
  const std::vector<std::string> database_names = names_in(database_folder);
  const ino_t live = inode_of(db_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool own = c.link == backups();
    if (own) fs::rename(backups(), own_backups);
    fs::create_directories(c.first_target);
    point(c.link, c.first_target);
    DoorAnswer answer;
    {
      MovingLinkSteps steps(c.link, database_folder, c.nth);
      ScopedFileSteps use(steps);
      answer = c.run();
    }
    EXPECT_EQ(inode_of(db_path()), live);
    EXPECT_TRUE(shop_data() == content_);
    EXPECT_EQ(names_in(database_folder), database_names);
    if (answer.ok()) c.wrote(answer);
    fs::remove(c.link);
    if (own) fs::rename(own_backups, backups());
    std::error_code ec;
    fs::remove_all(out, ec);
  }
}

// The current umask, which a new file's mode is made with.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file replaced by a writer keeps the mode it had, so that a customer list
// kept for its owner's eyes only stays so; a new file gets the usual mode.
TEST_F(FileWritersTest, AReplacedFileKeepsItsModeAndANewOneGetsTheUsualOne) {
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const fs::path file = out / "customers.csv";
  const std::vector<std::pair<std::string, std::function<DoorAnswer()>>> writers = {
      {"write_text_file",
       [&] {
         return invoke("write_text_file", {{"path", file.string()}, {"content", "a,b"}});
       }},
      {"write_app_text_file",
       [&] {
         return invoke("write_app_text_file", {{"path", file.string()}, {"content", "a,b"}});
       }},
      {"write_binary_file",
       [&] {
         return invoke("write_binary_file", {{"path", file.string()}, {"base64Data", "eHl6"}});
       }},
      {"export_backup_file",
       [&] {
         return invoke("export_backup_file", {{"filename", archive_},
                                              {"destinationPath", file.string()},
                                              {"destination_path", file.string()}});
       }},
  };
  for (const auto& [name, run] : writers) {
    for (const mode_t mode : {0600, 0640, 0604, 0700}) {
      SCOPED_TRACE(name + " over a file of mode " + std::to_string(mode));
      testing::write_bytes(file, "older");
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      EXPECT_TRUE(run().ok());
      EXPECT_EQ(mode_of(file), mode);
    }
    SCOPED_TRACE(name + " making a new file");
    fs::remove(file);
    EXPECT_TRUE(run().ok());
    EXPECT_EQ(mode_of(file), 0666 & ~current_umask());
  }
}

// Every file a command makes, with something else put at its name once it
// was made: as soon as it is created, and again just before a temporary is
// renamed over its destination. Whatever takes the name, the shop's rows
// stay as they were, nothing outside the program's own files is written,
// and the command either answers success with its own file in place or
// refuses.
enum class When { kCreated, kRenamed };

// Puts `planted` at `name` in `folder` (AT_FDCWD: a path) in place of what
// stands there, if anything: `live` is the live database, `outside` a file
// of another program's.
void put_in_place(int folder, const std::string& name, Planted planted, const fs::path& live,
                  const fs::path& outside) {
  if (::unlinkat(folder, name.c_str(), 0) != 0) {
    ASSERT_TRUE(errno == ENOENT || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) << name;
  }
  switch (planted) {
    case Planted::kSymlink:
      ASSERT_EQ(::symlinkat(live.c_str(), folder, name.c_str()), 0);
      break;
    case Planted::kLinkOutside:
      ASSERT_EQ(::symlinkat(outside.c_str(), folder, name.c_str()), 0);
      break;
    case Planted::kHardLink:
      ASSERT_EQ(::linkat(AT_FDCWD, live.c_str(), folder, name.c_str(), 0), 0);
      break;
    case Planted::kFile: {
      const UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
      ASSERT_TRUE(file.valid());
      break;
    }
    case Planted::kFifo:
      ASSERT_EQ(::mkfifoat(folder, name.c_str(), 0600), 0);
      break;
    case Planted::kFolder:
      ASSERT_EQ(::mkdirat(folder, name.c_str(), 0700), 0);
      break;
  }
}

// The real steps, except that the `nth` file the command makes (counted
// from 1; 0 puts nothing anywhere) has `planted` put in its place, in its
// folder, when it has been created or just before it is renamed.
class SwappingSteps : public FileSteps {
 public:
  SwappingSteps(int nth, When when, Planted planted, fs::path live, fs::path outside)
      : nth_(nth),
        when_(when),
        planted_(planted),
        live_(std::move(live)),
        outside_(std::move(outside)) {}

  int create(int folder, const std::string& name, mode_t mode, int& fd) override {
    const int err = FileSteps::create(folder, name, mode, fd);
    if (err != 0) return err;
    made_.push_back(name);
    renamed_.push_back(false);
    if (static_cast<int>(made_.size()) == nth_ && when_ == When::kCreated) swap(folder, name);
    return err;
  }
  int rename(int folder, const std::string& from, const std::string& to) override {
    for (size_t i = 0; i < made_.size(); ++i) {
      if (made_[i] != from) continue;
      renamed_[i] = true;
      if (static_cast<int>(i) + 1 == nth_ && when_ == When::kRenamed) swap(folder, from);
    }
    return FileSteps::rename(folder, from, to);
  }

  // For each file made, in order, whether it was renamed.
  std::vector<bool> renamed() const { return renamed_; }
  // The name that was swapped, if any.
  std::string swapped() const { return swapped_; }

 private:
  void swap(int folder, const std::string& name) {
    put_in_place(folder, name, planted_, live_, outside_);
    swapped_ = name;
  }

  int nth_;
  When when_;
  Planted planted_;
  fs::path live_;
  fs::path outside_;
  std::vector<std::string> made_;
  std::vector<bool> renamed_;
  std::string swapped_;
};

struct Command {
  std::string name;
  std::function<DoorAnswer()> run;
  // What a command that answered success must have made.
  std::function<void(const DoorAnswer&)> made;
};

// The fixture of the writers with something put at the name of a file they
// made: a file outside the program's that a link can point at.
class SwappedNamesTest : public FileWritersTest {
 protected:
  void SetUp() override {
    FileWritersTest::SetUp();
    testing::write_bytes(outside(), "");
  }

  // An empty file of another program's, which a link can point at.
  fs::path outside() const { return dir_.path() / "someone-elses.db"; }
  fs::path out() const { return dir_.path() / "out"; }

  // Runs `command` with the `nth` file it makes swapped; returns, for each
  // file it made, whether it was renamed.
  std::vector<bool> run_swapped(const Command& command, int nth, When when, Planted planted) {
    fs::create_directories(out());
    SwappingSteps steps(nth, when, planted, db_path(), outside());
    DoorAnswer answer;
    {
      ScopedFileSteps use(steps);
      answer = command.run();
    }
    SCOPED_TRACE(command.name + ": " + name_of(planted) + " at its file " + std::to_string(nth) +
                 " (" + steps.swapped() + ") " +
                 (when == When::kCreated ? "once created" : "before its rename") + ", answered " +
                 answer.body);
    EXPECT_TRUE(shop_data() == content_);
    EXPECT_EQ(read_bytes(outside()).size(), 0u) << "bytes written outside the program's files";
    struct stat st {};
    EXPECT_EQ(::stat(db_path().c_str(), &st), 0);
    // Only a swap the command never met may leave it answering success
    // (a temporary already renamed, or a file it has finished with).
    if (answer.ok()) command.made(answer);
    std::error_code ec;
    fs::remove_all(out(), ec);
    return steps.renamed();
  }

  std::vector<Command> commands() {
    const fs::path sealed_bare = dir_.path() / "sealed.db";
    if (!fs::exists(sealed_bare)) {
      testing::write_bytes(sealed_bare, backup::encrypt_bytes(read_bytes(db_path())).value());
    }
    const std::string archive_bytes = read_bytes(backups() / archive_);
    // A file command of the page writing `bytes` into `file`, sent as `key`.
    const auto page_write = [&](const std::string& name, const std::string& file,
                                const std::string& key, const std::string& sent,
                                const std::string& bytes) {
      return Command{name,
                     [&, name, file, key, sent] {
                       return invoke(name, {{"path", (out() / file).string()}, {key, sent}});
                     },
                     [&, file, bytes](const DoorAnswer&) { expect_own_file(out() / file, bytes); }};
    };
    return {
        page_write("write_text_file", "report.csv", "content", "junk", "junk"),
        page_write("write_app_text_file", "notes.txt", "content", "notes", "notes"),
        page_write("write_binary_file", "qr.png", "base64Data", "eHl6", "xyz"),
        {"export_backup_file",
         [&] {
           const std::string to = (out() / "copy.zip").string();
           return invoke(
               "export_backup_file",
               {{"filename", archive_}, {"destinationPath", to}, {"destination_path", to}});
         },
         [&, archive_bytes](const DoorAnswer&) {
           expect_own_file(out() / "copy.zip", archive_bytes);
         }},
        {"backup_now with an external copy",
         [&] {
           return invoke("backup_now", {{"externalPath", out().string()}});
         },
         [&](const DoorAnswer& answer) {
           const std::string name = nlohmann::json::parse(answer.body);
           expect_own_file(backups() / name, read_bytes(backups() / name));
         }},
        {"restore_backup",
         [&] {
           return invoke("restore_backup", {{"filename", archive_}});
         },
         [](const DoorAnswer&) {}},
        {"restore_from_file_path of a sealed database",
         [&, sealed_bare] {
           const std::string source = sealed_bare.string();
           return invoke("restore_from_file_path", {{"filePath", source}, {"file_path", source}});
         },
         [](const DoorAnswer&) {}},
    };
  }
};

// The backup's scratch copy replaced by a link once made: SQLite, opening
// it by name, followed the link and wrote the whole shop, unsealed, into
// another program's file, or rewrote the live database itself.
TEST_F(SwappedNamesTest, ALinkAtTheBackupsScratchCopyReceivesNothing) {
  const Command backup{"backup_now",
                       [&] {
                         return invoke("backup_now", {{"externalPath", ""}});
                       },
                       [](const DoorAnswer&) {}};
  for (Planted planted : {Planted::kLinkOutside, Planted::kSymlink}) {
    SCOPED_TRACE(name_of(planted));
    SwappingSteps steps(1, When::kCreated, planted, db_path(), outside());
    DoorAnswer answer;
    {
      ScopedFileSteps use(steps);
      answer = backup.run();
    }
    EXPECT_TRUE(steps.swapped().starts_with("temp_backup_")) << steps.swapped();
    EXPECT_FALSE(answer.ok()) << answer.body;
    EXPECT_EQ(read_bytes(outside()).size(), 0u) << "bytes written outside the program's files";
    EXPECT_TRUE(shop_data() == content_);
  }
}

// A temporary replaced by a link just before its rename: the rename moved
// the link over the destination and the write answered success.
TEST_F(SwappedNamesTest, ATemporaryReplacedBeforeItsRenameFailsTheWrite) {
  const fs::path destination = out() / "report.csv";
  for (Planted planted : {Planted::kSymlink, Planted::kLinkOutside, Planted::kHardLink}) {
    SCOPED_TRACE(name_of(planted));
    fs::create_directories(out());
    testing::write_bytes(destination, "older");
    SwappingSteps steps(1, When::kRenamed, planted, db_path(), outside());
    int err = 0;
    {
      ScopedFileSteps use(steps);
      err = write_file_durably(destination, "newer");
    }
    EXPECT_TRUE(steps.swapped().ends_with(".part")) << steps.swapped();
    EXPECT_NE(err, 0);
    EXPECT_EQ(read_bytes(outside()).size(), 0u) << "bytes written outside the program's files";
    EXPECT_TRUE(shop_data() == content_);
    std::error_code ec;
    fs::remove_all(out(), ec);
  }
}

// What the hook below puts at the restore's unpacked copy, once.
Planted planted_at_copy;
bool copy_swapped = false;
fs::path live_for_hook;
fs::path outside_for_hook;

// The database the restore builds is being opened by `name`: the copy
// beside it ("<copy>_rebuilt.db" for "<copy>.db"), already checked, is
// attached to it by name next.
void swap_the_copy(const char* name) {
  const std::string opened = name;
  constexpr std::string_view kRebuilt = "_rebuilt.db";
  if (copy_swapped || !opened.ends_with(kRebuilt)) return;
  copy_swapped = true;
  const std::string copy = opened.substr(0, opened.size() - kRebuilt.size()) + ".db";
  put_in_place(AT_FDCWD, copy, planted_at_copy, live_for_hook, outside_for_hook);
}

// The unpacked copy is attached by name to the database the restore builds
// its rows into: a link put at that name after its last check was followed,
// and the live database's own rows, say, answered as restored.
TEST_F(SwappedNamesTest, ALinkAtTheRestoresCopyIsNeverAttached) {
  // Not a file this program made today (another application id), so its
  // rows are built into a new database rather than checked in place.
  const fs::path chosen = dir_.path() / "chosen.db";
  exec("VACUUM INTO '" + chosen.string() + "'");
  exec("PRAGMA application_id = 7", chosen.string());
  exec("INSERT INTO expense_categories (name) VALUES ('only in the chosen file')", chosen.string());
  live_for_hook = db_path();
  outside_for_hook = outside();
  for (Planted planted : {Planted::kSymlink, Planted::kLinkOutside, Planted::kHardLink}) {
    SCOPED_TRACE(name_of(planted));
    planted_at_copy = planted;
    copy_swapped = false;
    Status restored;
    {
      const testing::ShimVfs shim("attach-swap", {.opening = swap_the_copy}, /*as_default=*/true);
      restored = backup::restore_from_file_path(db_path(), chosen.string());
    }
    EXPECT_TRUE(copy_swapped);
    ASSERT_FALSE(restored.ok());
    EXPECT_TRUE(restored.error().text.starts_with(backup::kScratchReplacedText))
        << restored.error().text;
    EXPECT_TRUE(shop_data() == content_);
    EXPECT_EQ(read_bytes(outside()).size(), 0u) << "bytes written outside the program's files";
  }
}

TEST_F(SwappedNamesTest, EveryFileACommandMakesRefusesWhatTakesItsName) {
  for (const Command& command : commands()) {
    const std::vector<bool> renamed = run_swapped(command, 0, When::kCreated, Planted::kFifo);
    ASSERT_FALSE(renamed.empty()) << command.name;
    for (size_t nth = 1; nth <= renamed.size(); ++nth) {
      for (When when : {When::kCreated, When::kRenamed}) {
        if (when == When::kRenamed && !renamed[nth - 1]) continue;
        for (Planted planted : {Planted::kSymlink, Planted::kLinkOutside, Planted::kHardLink,
                                Planted::kFifo, Planted::kFolder}) {
          run_swapped(command, static_cast<int>(nth), when, planted);
        }
      }
    }
  }
}

// Every file a command reads (the file chosen or named, and its own scratch
// files read back), with something else put at its name just before the
// one look-up of it, and again just after (between the choice and the
// first-bytes check and the copy). Whatever takes the name, the shop's rows
// and the running program's SQLite locks on the live database stay (a
// plain descriptor of the live file drops them when it closes), nothing
// outside the program's files is written, and the command answers with
// what the file it found holds, or refuses.
class LookUpSwappingSteps : public FileSteps {
 public:
  LookUpSwappingSteps(int nth, bool after, Planted planted, fs::path live, fs::path outside)
      : nth_(nth),
        after_(after),
        planted_(planted),
        live_(std::move(live)),
        outside_(std::move(outside)) {}

  int look_up(int folder, const std::string& name, bool follow, int& fd) override {
    const bool chosen = ++seen_ == nth_;
    if (chosen && !after_) put_in_place(folder, name, planted_, live_, outside_);
    const int err = FileSteps::look_up(folder, name, follow, fd);
    if (chosen && after_) put_in_place(folder, name, planted_, live_, outside_);
    if (chosen) swapped_ = name;
    return err;
  }

  int looked_up() const { return seen_; }
  std::string swapped() const { return swapped_; }

 private:
  int nth_;
  bool after_;
  Planted planted_;
  fs::path live_;
  fs::path outside_;
  int seen_ = 0;
  std::string swapped_;
};

struct Reader {
  std::string name;
  // The file it is given, put back as it was before each run.
  fs::path source;
  std::string bytes;
  std::function<DoorAnswer()> run;
  // What a reader that answered success must have given, when the file it
  // found holds `bytes`.
  std::function<void(const DoorAnswer&, const std::string& bytes)> gave;
  // Its first look-up is of the file it is given.
  bool given_first = true;
  // The look-ups of its own (0: all); the rest are those of a reader
  // before it (a restore's scratch files).
  int own_look_ups = 0;
};

class SwappedReadsTest : public SwappedNamesTest {
 protected:
  // Runs `reader` with its `nth` look-up swapped (0: none); returns the
  // number of look-ups it made.
  int run_swapped(const Reader& reader, int nth, bool after, Planted planted,
                  db::Connection& running) {
    std::error_code ec;
    fs::remove_all(reader.source, ec);
    testing::write_bytes(reader.source, reader.bytes);
    fs::create_directories(out());
    LookUpSwappingSteps steps(nth, after, planted, db_path(), outside());
    DoorAnswer answer;
    {
      ScopedFileSteps use(steps);
      answer = reader.run();
    }
    SCOPED_TRACE(reader.name + ": " + name_of(planted) + (after ? " just after" : " just before") +
                 " look-up " + std::to_string(nth) + " (" + steps.swapped() + "), answered " +
                 answer.body);
    EXPECT_TRUE(shop_data() == content_);
    EXPECT_EQ(read_bytes(outside()).size(), 0u) << "bytes written outside the program's files";
    open_and_close_from_another_process(db_path());
    EXPECT_TRUE(fs::exists(db_path() + "-wal")) << "the live log was deleted";
    EXPECT_TRUE(deleted_database_descriptors().empty());
    EXPECT_TRUE(db::execute_sql(running, "UPDATE settings SET value = value WHERE key = 'x'").ok());
    if (answer.ok()) {
      // A link put at the given name before its look-up is followed, as
      // the owner's own links are: what it leads to is what was chosen.
      const bool led_outside =
          reader.given_first && nth == 1 && !after && planted == Planted::kLinkOutside;
      reader.gave(answer, led_outside ? read_bytes(outside()) : reader.bytes);
    } else {
      EXPECT_NE(nth, 0) << "refused with nothing put anywhere";
      // The chosen file was found before it was swapped: what was found is
      // what is read.
      EXPECT_FALSE(reader.given_first && nth == 1 && after)
          << "refused for a name changed after its look-up";
    }
    fs::remove_all(out(), ec);
    return steps.looked_up();
  }

  std::vector<Reader> readers() {
    const std::string archive_bytes = read_bytes(backups() / archive_);
    const fs::path chosen = dir_.path() / "chosen";
    fs::create_directories(chosen);
    // A plain copy of the shop, made through SQLite: a plain read of the
    // live file would itself drop the locks this test watches.
    const fs::path copied = dir_.path() / "copied.db";
    if (!fs::exists(copied)) exec("VACUUM INTO '" + copied.string() + "'");
    const auto restore_from = [&](const fs::path& file) {
      return [&, file] {
        return invoke("restore_from_file_path",
                      {{"filePath", file.string()}, {"file_path", file.string()}});
      };
    };
    const auto nothing_more = [](const DoorAnswer&, const std::string&) {};
    return {
        {"restore_from_file_path of a sealed database", chosen / "sealed.db",
         backup::encrypt_bytes(read_bytes(copied)).value(), restore_from(chosen / "sealed.db"),
         nothing_more},
        // The archive; its scratch files are the sealed database's.
        {"restore_backup of a listed backup", backups() / archive_, archive_bytes,
         [&] {
           return invoke("restore_backup", {{"filename", archive_}});
         },
         nothing_more, true, 1},
        // The database and its log.
        {"restore_from_file_path of a plain database and its log", chosen / "plain.db",
         read_bytes(copied), restore_from(chosen / "plain.db"), nothing_more, true, 2},
        {"export_backup_file", backups() / archive_, archive_bytes,
         [&] {
           const std::string to = (out() / "copy.zip").string();
           return invoke(
               "export_backup_file",
               {{"filename", archive_}, {"destinationPath", to}, {"destination_path", to}});
         },
         [&](const DoorAnswer&, const std::string& bytes) {
           expect_own_file(out() / "copy.zip", bytes);
         }},
        {"read_app_text_file", chosen / "list.csv", "name,mobile\nAsha,050\n",
         [&, chosen] {
           return invoke("read_app_text_file", {{"path", (chosen / "list.csv").string()}});
         },
         [](const DoorAnswer& answer, const std::string& bytes) {
           EXPECT_EQ(nlohmann::json::parse(answer.body), bytes);
         }},
        {"backup_now with an external copy", chosen / "unused", "",
         [&] {
           return invoke("backup_now", {{"externalPath", out().string()}});
         },
         [&](const DoorAnswer& answer, const std::string&) {
           const std::string name = nlohmann::json::parse(answer.body);
           // The archive, unless the test put something at its name once it
           // was made (never read through here: it may be the live file),
           // and its copy, when one was made, are the archive made.
           const fs::path made = backups() / name;
           if (!fs::is_regular_file(fs::symlink_status(made)) || fs::hard_link_count(made) != 1) {
             return;
           }
           if (fs::exists(fs::symlink_status(out() / name))) {
             expect_own_file(out() / name, read_bytes(made));
           }
         },
         false},
    };
  }
};

TEST_F(SwappedReadsTest, EveryFileACommandReadsIsReadThroughItsOneLookUp) {
  auto running = db::Connection::open(db_path());
  ASSERT_TRUE(running.ok());
  for (const Reader& reader : readers()) {
    const int looked_up = run_swapped(reader, 0, false, Planted::kFifo, *running);
    ASSERT_GT(looked_up, 0) << reader.name;
    const int own = reader.own_look_ups == 0 ? looked_up : reader.own_look_ups;
    for (int nth = 1; nth <= own; ++nth) {
      for (Planted planted : {Planted::kSymlink, Planted::kLinkOutside, Planted::kHardLink,
                              Planted::kFifo, Planted::kFolder}) {
        run_swapped(reader, nth, false, planted, *running);
      }
      // Once looked up, the name is never looked up again: the file most
      // harmful to read in its place stands for every other.
      run_swapped(reader, nth, true, Planted::kHardLink, *running);
    }
  }
}

}  // namespace
}  // namespace qs::commands
