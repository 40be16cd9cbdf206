// The shell's own commands: the program's version, reading a text file,
// writing a text or binary file at a path the page chose. They need no
// database, but each refuses the live one (`live_database`, empty when no
// shop is open). The three window commands act through the command layer's
// WindowControl and live there.
//
// A chosen path's folder is opened once (core/folder_entry.h): the refusal
// of the live database and the read or write act on that one open folder.
//
// Errors are the texts the page shows: an operating-system failure reads
// "<system message> (os error <errno>)", a file replaced by another program
// while it was written kReplacedWhileWrittenText (core/durable_file.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/folder_entry.h"
#include "core/result.h"

namespace qs::shell {

// The chosen path's folder, opened once, unless the path is the live
// database (refused with its text) or its folder cannot be opened.
Result<FolderEntry> chosen_file(const std::string& path, const std::string& live_database);
// The answer of a durable write (core/durable_file.h) that ended with `err`.
Status write_status(int err);

// The package version, "1.2.0".
std::string get_app_version();

// The most a read gives the page: far more than any list it imports.
inline constexpr uint64_t kMaxReadBytes = uint64_t{64} << 20;
// The refusal of anything but a regular file (a folder, a FIFO, a device).
inline constexpr const char* kNotRegularFileText =
    "This is not a regular file and cannot be read here. Choose another file.";

// The whole file as text, exactly as stored (a byte-order mark stays). The
// file is opened without waiting (a FIFO never holds the call) and read only
// when it is a regular file of at most kMaxReadBytes; a larger one is
// refused with a sentence naming its size. Fails with the live-database
// refusal (core/live_database_file.h), kNotRegularFileText, the system's
// error, or "stream did not contain valid UTF-8".
Result<std::string> read_app_text_file(const std::string& path, const std::string& live_database);

// Writes `content` as the whole of `path`, creating the file or replacing
// the folder entry there through a new temporary file and a rename
// (core/durable_file.h): nothing that stands at the path (a link, a FIFO) is
// written through, a write that fails leaves the file as it was, one that
// succeeded survives a power cut, and a replaced file keeps its permission
// bits. A folder at the path fails with the system's error. Missing folders
// are not made.
Status write_text_to_path(const std::string& path, std::string_view content,
                          const std::string& live_database);
// write_text_to_path of the bytes `produce` hands, in order, to the take it
// is given, so that a file of any size is written in the memory of one
// piece. A failure of `produce` (its own, or that of a piece's write it was
// handed back) fails the write as a failed step does: the path is left as
// it was, and the answer is `produce`'s own text or the write's.
Status write_pieces_to_path(
    const std::string& path, const std::string& live_database,
    const std::function<Status(const std::function<Status(std::string_view piece)>& take)>&
        produce);
Status write_app_text_file(const std::string& path, std::string_view content,
                           const std::string& live_database);
Status write_text_file(const std::string& path, std::string_view content,
                       const std::string& live_database);

// Decodes `data` (a data URL's prefix up to the first "," is dropped) as
// canonical standard Base64 and writes the bytes to `path` as
// write_text_to_path does. On a decoding error nothing is written; the error
// names the offending symbol, length or padding ("Invalid symbol 10, offset
// 4.", "Invalid input length: 5", "Invalid last symbol 66, offset 1.",
// "Invalid padding").
Status write_binary_file(const std::string& path, std::string_view data,
                         const std::string& live_database);

}  // namespace qs::shell
