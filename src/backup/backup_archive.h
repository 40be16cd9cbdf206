// The ZIP archive inside a backup: written with libzip as exactly one entry,
// read with libarchive, which handles every method a shop's archive is
// likely to carry (Stored, Deflate, bzip2, LZMA, XZ, Zstandard). Deflate64
// is read by neither library and is refused with its own text.
//
// Thread safety: no shared state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/durable_file.h"
#include "core/result.h"

namespace qs::backup {

// The largest database an archive may hold or unpack to: an entry without
// the ZIP64 extension ends here, and the cap keeps a crafted archive from
// filling the disk.
inline constexpr uint64_t kMaxEntryBytes = 0xFFFFFFFFu;

inline constexpr const char* kTooLargeText = "Large file option has not been set";
inline constexpr const char* kEntryMissingText = "laundry.db not found inside backup archive";
inline constexpr const char* kDeflate64Text =
    "laundry.db inside the backup archive is compressed with Deflate64, which this program "
    "cannot read. Repack the archive with ordinary Deflate (for example \"zip -6\") and try "
    "again.";
inline constexpr const char* kEncryptedEntryText =
    "laundry.db inside the backup archive is locked with a password by another program, which "
    "this program cannot open. Unpack the archive with the program that made it, then choose "
    "the unpacked laundry.db. Nothing was restored.";
inline constexpr const char* kDamagedArchivePrefix =
    "The backup archive is damaged and cannot be unpacked, so nothing was restored. Choose "
    "another backup. Cause: ";
inline constexpr const char* kInvalidArchiveAdvice =
    ". The file is damaged or is not a ZIP archive; choose another backup. Nothing was "
    "restored.";
inline constexpr const char* kDictionaryTooLargeText =
    "laundry.db inside the backup archive is compressed with a dictionary larger than 64 MiB, "
    "more memory than a restore may take. Repack the archive with ordinary Deflate (for example "
    "\"zip -6\") and try again. Nothing was restored.";
inline constexpr const char* kUnreadablePropertiesText =
    "laundry.db inside the backup archive is compressed with LZMA or XZ, but the settings at the "
    "start of its data cannot be read, so the archive is damaged. Choose another backup. "
    "Nothing was restored.";
inline constexpr const char* kDuplicateEntryText =
    "The backup archive holds laundry.db more than once, so which one to restore is not clear. "
    "Choose another backup. Nothing was restored.";
inline constexpr const char* kUndeclaredSizeText =
    "laundry.db inside the backup archive does not give its size in its database header, as "
    "every database this program keeps does. Choose another backup. Nothing was restored.";
inline constexpr const char* kBeyondDeclaredSizeText =
    "laundry.db inside the backup archive unpacks to more than its database header declares, "
    "so it is damaged or made to fill the disk. Choose another backup. Nothing was restored.";
// The largest LZMA or XZ dictionary an entry may use: the decoder reserves
// that much memory before it reads a byte. Real encoders use 64 MiB at
// their strongest setting.
inline constexpr uint64_t kMaxDictionaryBytes = uint64_t{64} << 20;
inline constexpr const char* kUnpackTooLargeText =
    "laundry.db inside the backup archive unpacks to more than 4 GiB and was not restored";

// The first bytes of every SQLite database file.
inline constexpr std::string_view kDatabaseMagic{"SQLite format 3\0", 16};
inline constexpr size_t kDatabaseHeaderBytes = 100;

// What the header of a SQLite database file says of it.
struct DatabaseHeader {
  uint64_t page_size = 0;
  // The page size times the page count, where SQLite trusts that count (the
  // change counter equals the version-valid-for number, as every write of
  // page 1 since 2010 leaves them); 0 where it does not.
  uint64_t declared_bytes = 0;
};

// The header that `head`, a file's first kDatabaseHeaderBytes or more,
// holds; nullopt unless it starts with kDatabaseMagic and gives a page size
// SQLite takes (a power of two from 512 to 65536).
std::optional<DatabaseHeader> read_database_header(std::string_view head);

// Writes into `out`, a new and empty file open for writing, a ZIP archive
// holding `file` (a made scratch file opened as open_made_file opens one,
// backup/temp_file.h, read from its start) as its only entry `entry_name`:
// Deflate level 6, Unix mode 0100755, the modification time `modified`
// (UTC) in MS-DOS form, no comment, no extra fields, no encryption. libzip
// reads the file and writes the archive a piece at a time, so neither is
// held in memory; the writes go through the process's FileSteps. Fails with
// kTooLargeText for a file above kMaxEntryBytes, else with libzip's text
// (the operating system's error among it). The position of `file`'s
// descriptor moves; it may be read at its places (pread) meanwhile.
Status zip_one_file(const RegularFile& file, std::string_view entry_name, SystemTime modified,
                    int out);

// Writes the decompressed bytes of the entry named exactly `entry_name` of
// the ZIP archive file `archive` (read through its central directory, a
// piece at a time at its places, whatever the descriptor's position) to
// `out_path`, which it makes new (whatever stands there is refused, never
// written through: the caller clears the name first). LZMA and XZ entries are decoded here with
// liblzma under a memory limit, so that no dictionary above
// kMaxDictionaryBytes is ever reserved, whatever each part of the data
// declares; other methods by libarchive. The output must be a SQLite
// database: unpacking stops at once when its first bytes are not a
// database header, and as soon as it passes the size that header declares
// (page size x page count). Fails with
// "Invalid backup archive format: " + the reader's text +
// kInvalidArchiveAdvice when `archive` is not a readable ZIP archive;
// kEntryMissingText when no entry has that name or its method is unknown;
// kDuplicateEntryText when two have it; kEncryptedEntryText when it is
// encrypted; kDeflate64Text for Deflate64; kDictionaryTooLargeText for an
// LZMA or XZ dictionary above kMaxDictionaryBytes;
// kUnreadablePropertiesText for LZMA or XZ data whose properties cannot be
// read; kNotBackupText (restored_copy.h) when the bytes are not a database;
// kUndeclaredSizeText or kBeyondDeclaredSizeText for a header that gives
// no size or a smaller one than the output; kDamagedArchivePrefix + the
// reader's text for corrupt data (a CRC mismatch included); the operating
// system's text when the file cannot be written; kUnpackTooLargeText past
// kMaxEntryBytes. An empty entry gives an empty file.
Status unzip_entry_to_file(const RegularFile& archive, std::string_view entry_name,
                           const std::string& out_path);

}  // namespace qs::backup
