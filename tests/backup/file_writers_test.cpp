// Every command that writes a file, with something planted where it writes:
// at the name a write through "<destination>.part" used to take, and at the
// destination itself. Whatever stands there (a symbolic or hard link to the
// live database, another file, a folder, a FIFO), the shop's data stays as
// it was, and the command either writes a new file of its own or refuses
// with a sentence that says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "backup/local_time.h"
#include "backup/restore.h"
#include "backup_fixture.h"
#include "core/clock.h"
#include "shell/shell_files.h"
#include "support/doors.h"

namespace qs::commands {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;
using testing::DoorAnswer;
using testing::read_bytes;

enum class Planted { kSymlink, kHardLink, kFile, kFolder, kFifo };
enum class Where { kOldTemporary, kDestination };

const char* name_of(Planted p) {
  switch (p) {
    case Planted::kSymlink:
      return "symbolic link to the live database";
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
  // moves.
  std::string shop_data() const {
    std::istringstream rows(testing::database_content(db_path()));
    std::string kept;
    for (std::string row; std::getline(rows, row);) {
      if (!row.starts_with("last_backup_at|")) kept += row + "\n";
    }
    return kept;
  }

  void plant(Planted what, const fs::path& at) {
    fs::create_directories(at.parent_path());
    switch (what) {
      case Planted::kSymlink:
        fs::create_symlink(db_path(), at);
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
          EXPECT_EQ(answer.body, live && writer.refuses_live ? shell::kLiveDatabaseFileText
                                                             : writer.folder_refusal);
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

}  // namespace
}  // namespace qs::commands
