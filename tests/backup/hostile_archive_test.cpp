// Archives made to exhaust memory or the disk, or to make two readers see
// different entries: each is refused before it can, and the unpacked file
// stays small.
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup_archive.h"
#include "backup/backup_fixture.h"
#include "backup/restored_copy.h"
#include "backup/zip_fixture.h"
#include "support/temp_dir.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

// A small genuine database, as the file's bytes.
std::string small_database(const TempDir& dir) {
  const std::string path = dir.file("small.db");
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('one'), ('two'); "
                         "CREATE TABLE u (w BLOB); INSERT INTO u VALUES (zeroblob(5000));",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  return read_bytes(path);
}

// `database` followed by `extra` zero bytes: a header that declares less than
// the entry unpacks to.
std::string padded(const std::string& database, size_t extra) {
  return database + std::string(extra, '\0');
}

TEST(HostileArchive, RefusedBeforeTheyCanExhaustMemoryOrTheDisk) {
  TempDir dir;
  const std::string db = small_database(dir);
  ASSERT_EQ(db.size() % 4096, 0u);
  constexpr size_t kBomb = size_t{2} << 20;  // unpacked size of each bomb
  const std::string zeros(kBomb, '\0');
  std::string undeclared = db;
  std::memset(undeclared.data() + 28, 0, 4);  // page count 0

  const struct Case {
    std::string name;
    std::string archive;
    std::string refusal;
  } cases[] = {
      {"two laundry.db entries", make_zip_of({{db, {}}, {"other", {.method = ZipMethod::kStored}}}),
       backup::kDuplicateEntryText},
      {"two laundry.db entries, the second stored",
       make_zip_of({{db, {.method = ZipMethod::kLzma}}, {db, {.method = ZipMethod::kStored}}}),
       backup::kDuplicateEntryText},
      {"XZ block declaring a 4 GiB dictionary",
       make_zip(db, {.method = ZipMethod::kXz, .packed = xz_with_dictionary(db, 40)}),
       backup::kDictionaryTooLargeText},
      {"XZ block declaring 96 MiB",
       make_zip(db, {.method = ZipMethod::kXz, .packed = xz_with_dictionary(db, 29)}),
       backup::kDictionaryTooLargeText},
      {"XZ whose second stream declares 4 GiB",
       make_zip(db, {.method = ZipMethod::kXz,
                     .packed = compress_for(ZipMethod::kXz, db) + xz_with_dictionary(db, 40)}),
       backup::kDictionaryTooLargeText},
      {"LZMA declaring a 4 GiB dictionary",
       make_zip(db, {.method = ZipMethod::kLzma, .lzma_dictionary = 0xFFFFFFFFu}),
       backup::kDictionaryTooLargeText},
      {"LZMA declaring 4 GiB, central directory compressed size 0",
       make_zip(db, {.method = ZipMethod::kLzma,
                     .lzma_dictionary = 0xFFFFFFFFu,
                     .central_compressed_size = 0}),
       backup::kUnreadablePropertiesText},
      {"XZ with central directory compressed size 0",
       make_zip(db, {.method = ZipMethod::kXz, .central_compressed_size = 0}),
       backup::kUnreadablePropertiesText},
      {"LZMA whose data is too short for its properties",
       make_zip(db, {.method = ZipMethod::kLzma, .packed = std::string("\x10\x02\x05\x00\x5d", 5)}),
       backup::kUnreadablePropertiesText},
      {"XZ data without a stream header",
       make_zip(db, {.method = ZipMethod::kXz, .packed = std::string(64, 'x')}),
       backup::kUnreadablePropertiesText},
      {"a header without its page count", make_zip(undeclared, {.method = ZipMethod::kDeflate}),
       backup::kUndeclaredSizeText},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Bombs of every method: zeros, which are no database at all, and a
  // genuine database followed by zeros, past what its header declares.
  for (const ZipMethod method : {ZipMethod::kDeflate, ZipMethod::kBzip2, ZipMethod::kLzma,
                                 ZipMethod::kXz, ZipMethod::kZstd}) {
    const std::string m = std::to_string(static_cast<int>(method));
    all.push_back(
        {"zeros, method " + m, make_zip(zeros, {.method = method}), backup::kNotBackupText});
    all.push_back({"database and zeros, method " + m,
                   make_zip(padded(db, kBomb), {.method = method}),
                   backup::kBeyondDeclaredSizeText});
  }
  const std::string out = dir.file("unpacked.db");
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    fs::remove(out);
    const Status unpacked = testing::unzip_archive_bytes(c.archive, out);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_EQ(unpacked.error().text, c.refusal);
    // At most the database and the chunk that went past it were written.
    if (fs::exists(out)) {
      EXPECT_LE(fs::file_size(out), db.size() + 65536);
    }
  }
  // The same database in every method unpacks whole.
  for (const ZipMethod method : {ZipMethod::kStored, ZipMethod::kDeflate, ZipMethod::kBzip2,
                                 ZipMethod::kLzma, ZipMethod::kXz, ZipMethod::kZstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    fs::remove(out);
    const Status unpacked = testing::unzip_archive_bytes(make_zip(db, {.method = method}), out);
    ASSERT_TRUE(unpacked.ok()) << unpacked.error().text;
    EXPECT_TRUE(read_bytes(out) == db);
  }
  // A damaged LZMA or XZ entry is told apart from a hostile one.
  for (const ZipMethod method : {ZipMethod::kLzma, ZipMethod::kXz}) {
    std::string archive = make_zip(db, {.method = method, .corrupt_crc = true});
    fs::remove(out);
    const Status unpacked = testing::unzip_archive_bytes(archive, out);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_TRUE(unpacked.error().text.starts_with(backup::kDamagedArchivePrefix))
        << unpacked.error().text;
  }
}

}  // namespace
}  // namespace qs::testing
