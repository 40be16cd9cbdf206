#include "backup/backup_list.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <regex>

#include "backup_fixture.h"

namespace {

// The entry (counted from 1, "." and ".." not counted) that the next
// directory listing of this program reports as unreadable; 0: none. An
// unreadable entry cannot be made on a real file system at will.
std::atomic<int> g_unreadable_entry{0};
// Entries seen since a test last set this to 0; it moves only while an unreadable entry is being
// waited for.
std::atomic<int> g_entries_read{0};

}  // namespace

// Stands in for the C library's readdir in this test program.
extern "C" dirent* readdir(DIR* dir) {
  using Readdir = dirent* (*)(DIR*);
  // RTLD_NEXT skips this definition and finds the next one in load order, the C library's. Looking
  // up plain readdir could return this function and recurse without end.
  static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
  dirent* entry = real(dir);
  if (entry == nullptr || g_unreadable_entry.load() == 0 || std::strcmp(entry->d_name, ".") == 0 ||
      std::strcmp(entry->d_name, "..") == 0) {
    return entry;
  }
  // Counted up before the comparison, so with 2 set, the first entry makes the count 1 and passes,
  // and the second makes it 2 and fails.
  if (++g_entries_read == g_unreadable_entry.load()) {
    // Switched off before returning, so the entries after this one are read as usual and the test
    // can see that the failure took place.
    g_unreadable_entry = 0;
    // readdir returns null both at the end and on an error; errno alone tells them apart, so it
    // must be set here.
    errno = EIO;
    return nullptr;
  }
  return entry;
}

namespace qs::backup {
namespace {

namespace fs = std::filesystem;
using testing::BackupTest;
using testing::read_bytes;
using testing::write_bytes;

std::vector<std::string> names_of(const std::vector<BackupInfo>& list) {
  std::vector<std::string> names;
  for (const auto& info : list) names.push_back(info.filename);
  return names;
}

TEST_F(BackupTest, ListWithoutFolderIsEmptyAndCreatesNothing) {
  auto list = list_backups(db_path());
  ASSERT_TRUE(list.ok());
  EXPECT_TRUE(list->empty());
  // Listing must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(BackupTest, ListShowsZipFilesNewestNameFirst) {
  // A folder whose name ends in .zip, to show that the list holds files alone.
  fs::create_directories(backups() / "old.zip");
  for (const char* name : {"backup_20260718_120000.zip", "backup_20260719_120000.zip", "notes.txt",
                           "manual.zip", "UPPER.ZIP", ".zip", "temp_backup_1.db"}) {
    write_bytes(backups() / name, "12345");
  }
  auto list = list_backups(db_path());
  ASSERT_TRUE(list.ok());
  // Names are ordered from last to first, so "manual.zip" precedes those starting with "b".
  // UPPER.ZIP is left out because the ending is matched by case, and ".zip" because nothing stands
  // before it.
  EXPECT_EQ(names_of(*list), (std::vector<std::string>{"manual.zip", "backup_20260719_120000.zip",
                                                       "backup_20260718_120000.zip"}));
  EXPECT_EQ(list->front().size_bytes, 5u);
  EXPECT_TRUE(
      std::regex_match(list->front().created_at,
                       std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?[+-]\d\d:\d\d)")))
      << list->front().created_at;
}

TEST_F(BackupTest, ListSkipsAnEntryItCannotRead) {
  fs::create_directories(backups());
  const std::vector<std::string> all = {"a.zip", "b.zip", "c.zip", "d.zip"};
  for (const auto& name : all) write_bytes(backups() / name, "x");
  // The first, a middle and the last of the four entries, so the listing must carry on after an
  // error wherever it falls.
  for (int unreadable : {1, 2, 4}) {
    g_entries_read = 0;
    g_unreadable_entry = unreadable;
    auto list = list_backups(db_path());
    ASSERT_TRUE(list.ok()) << unreadable << ": " << list.error().text;
    EXPECT_EQ(g_unreadable_entry.load(), 0) << unreadable << ": no entry was made unreadable";
    const auto names = names_of(*list);
    // Directory order is not fixed, so which name is lost is unknown: the test checks that three
    // remain and that they are among the four.
    EXPECT_EQ(names.size(), all.size() - 1) << unreadable;
    for (const auto& name : names) EXPECT_NE(std::ranges::find(all, name), all.end()) << name;
  }
}

TEST_F(BackupTest, BackupInfoWritesItsKeysInOrder) {
  const BackupInfo info{"backup_20260719_120000.zip", 1048576, ""};
  EXPECT_EQ(to_json_text(info, JsonWriter::KeyOrder::kFields),
            R"({"filename":"backup_20260719_120000.zip","size_bytes":1048576,)"
            R"("created_at":""})");
}

TEST_F(BackupTest, DeleteRemovesOnlyPlainNamesInTheFolder) {
  fs::create_directories(backups());
  write_bytes(backups() / "backup_20260719_120000.zip", "x");
  fs::create_directories(backups() / "a-folder.zip");
  const std::string live = read_bytes(db_path());
  // Paths and absent names count as success with nothing deleted. Joining a folder with an
  // absolute path such as /etc/hostname yields the absolute path itself, so joining alone would
  // not keep a name inside the folder.
  for (const char* name : {"../database/laundry.db", "..", "/etc/hostname", "missing.zip"}) {
    EXPECT_TRUE(delete_backup(db_path(), name).ok()) << name;
  }
  EXPECT_TRUE(read_bytes(db_path()) == live);
  EXPECT_TRUE(delete_backup(db_path(), "backup_20260719_120000.zip").ok());
  EXPECT_TRUE(delete_backup(db_path(), "backup_20260719_120000.zip").ok());  // already gone
  EXPECT_FALSE(fs::exists(backups() / "backup_20260719_120000.zip"));
  // A plain name that belongs to a folder is an error, unlike a missing one, and the folder stays.
  EXPECT_FALSE(delete_backup(db_path(), "a-folder.zip").ok());
  EXPECT_TRUE(fs::exists(backups() / "a-folder.zip"));
}

TEST_F(BackupTest, ExportCopiesTheSealedFileOverADestination) {
  fs::create_directories(backups());
  write_bytes(backups() / "backup_20260719_120000.zip", "sealed bytes");
  const fs::path destination = dir_.path() / "usb-copy.zip";
  // At 28 bytes the old content outlasts the 12 of "sealed bytes", so a write over it that did not
  // replace the whole file would leave a tail and fail the comparison.
  write_bytes(destination, "older content that is longer");
  ASSERT_TRUE(export_backup_file(db_path(), "backup_20260719_120000.zip", destination).ok());
  EXPECT_EQ(read_bytes(destination), "sealed bytes");
  // The second name points at a file that exists outside the backups folder, yet it gets the same
  // answer as a missing backup.
  for (const char* name : {"missing.zip", "../database/laundry.db"}) {
    const Status exported = export_backup_file(db_path(), name, destination);
    ASSERT_FALSE(exported.ok()) << name;
    EXPECT_EQ(exported.error().text, "Source backup file does not exist");
  }
}

}  // namespace
}  // namespace qs::backup
