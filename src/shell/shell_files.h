// The shell's own commands: the program's version, reading a text file,
// writing a text or binary file at a path the page chose. They need no
// database. The three window commands act through the command layer's
// WindowControl and live there.
//
// Errors are the texts the page shows: an operating-system failure reads
// "<system message> (os error <errno>)".
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace qs::shell {

// The package version, "1.2.0".
std::string get_app_version();

// The refusal the file commands give for the live database and its side
// files.
inline constexpr const char* kLiveDatabaseFileText =
    "This file is the shop's live database and cannot be opened here. Choose another file.";

// Fails with kLiveDatabaseFileText when `path` names `live_database` or one
// of SQLite's side files beside it ("-wal", "-shm", "-journal"), by any
// spelling, through a symlink (one to a side file not made yet too) or a
// hard link: reading one through another handle drops SQLite's locks on it,
// and writing one replaces it under the running program. An empty
// `live_database` (no shop open) refuses nothing.
Status refuse_live_database_file(const std::string& path, const std::string& live_database);

// The whole file as text, exactly as stored (a byte-order mark stays).
// Fails with the system's error, or "stream did not contain valid UTF-8".
Result<std::string> read_app_text_file(const std::string& path);

// Writes `content` as the whole of `path`, creating the file or replacing
// the folder entry there through a new temporary file and a rename
// (core/durable_file.h): nothing that stands at the path (a link, a FIFO) is
// written through, a write that fails leaves the file as it was, and one
// that succeeded survives a power cut. A folder at the path fails with the
// system's error. Missing folders are not made.
Status write_text_to_path(const std::string& path, std::string_view content);
Status write_app_text_file(const std::string& path, std::string_view content);
Status write_text_file(const std::string& path, std::string_view content);

// Decodes `data` (a data URL's prefix up to the first "," is dropped) as
// canonical standard Base64 and writes the bytes to `path`. On a decoding
// error nothing is written; the error names the offending symbol, length or
// padding ("Invalid symbol 10, offset 4.", "Invalid input length: 5",
// "Invalid last symbol 66, offset 1.", "Invalid padding").
Status write_binary_file(const std::string& path, std::string_view data);

}  // namespace qs::shell
