// The scratch files of a backup or restore: plaintext copies of the shop
// that live in a scratch folder of the operation's own (core/durable_file.h's
// ScratchFolder: made new, mode 0700, deleted with everything in it when
// the operation ends, whichever step fails) and never outlive it.
//
// SQLite opens a file by its name, so each scratch file is made new first
// (create_empty_file: whatever stands at the name is refused, not opened),
// and every open of one (a connection, an ATTACH) checks it by device and
// inode: before the open, the name must hold a regular file with no other
// name (no link, no hard link to another file, no FIFO, no folder); after
// it, the file SQLite opened must be that file. A plain read of one
// (open_made_file) judges what its one look-up found before opening it.
// Something put at the name in between is refused with kScratchReplacedText
// and is never read or written through.
//
// Thread safety: any thread; the files belong to the caller.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/durable_file.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::backup {

// The start of the refusal of a scratch file found replaced; the file's
// name and the way forward follow.
inline constexpr const char* kScratchReplacedText =
    "A temporary file of the backup or restore was replaced by something else while the program "
    "worked on it, so it was not used and nothing was backed up or restored. Try again; if this "
    "happens again, another program is changing files in the backups folder. File: ";

// Makes a new scratch folder in the backups folder `folder`.
Result<ScratchFolder> make_scratch_folder(const std::filesystem::path& folder);

// Makes `path` a new, empty file (an empty file is an empty database),
// through the process's FileSteps: whatever stands at the name is refused
// rather than opened and written through.
Status create_empty_file(const std::filesystem::path& path);

// create_empty_file, answering the new file open for writing.
Result<UniqueFd> create_scratch_file(const std::filesystem::path& path);

// Opens the made file `path` for reading, never through anything else that
// stands at its name: its one look-up follows no link, finds a regular file
// with one name (with `written`, that very file, by device and inode), and
// the file is opened through what was found. Fails with kScratchReplacedText
// naming it.
Result<RegularFile> open_made_file(const std::filesystem::path& path,
                                   const struct stat* written = nullptr);

enum class Access { kReadWrite, kReadOnly };

// check_made_file, then opens `path` with SQLite for `access`
// (db::Connection's open or open_read_only), then checks that the file
// SQLite opened is the one checked. Fails with kScratchReplacedText naming
// the file, or with SQLite's text.
Result<db::Connection> open_made_database(const std::filesystem::path& path,
                                          Access access = Access::kReadWrite);

// open_made_database for reading a copy being checked, as the restore's
// own connections are set (defensive, no trusted schema), read through a
// map of the file as the program's own connections read (a reader without
// one took four times as long) with a page cache of 64 MiB. SQLite leaves
// the CHECK constraints out of the schema a read-only connection reads, so
// its integrity_check and quick_check judge no row by them: kReadWrite for
// those, which it then only reads.
Result<db::Connection> open_checking_reader(const std::filesystem::path& path,
                                            Access access = Access::kReadOnly);

// Attaches the made database `path` to `conn` as `schema` (a plain name),
// checked as open_made_database checks its open: fails with
// kScratchReplacedText naming the file (then it is detached again), or with
// SQLite's text.
Status attach_made_database(db::Connection& conn, const std::filesystem::path& path,
                            const std::string& schema);

// Renames the made file `from` to `to` in the same folder, replacing what
// stands there: fails with kScratchReplacedText when `from` is not a made
// file or the file renamed is not the one checked, else with the system's
// text.
Status rename_made_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes the database `name` of `scratch` with SQLite's side files.
void remove_database(const ScratchFolder& scratch, std::string_view name);

}  // namespace qs::backup
