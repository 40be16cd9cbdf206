// Where backups live: the "backups" folder beside the "database" folder, and
// the one rule for file names that callers hand in.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/durable_file.h"
#include "core/result.h"

namespace qs::backup {

// The folder two levels above the database file (the one holding the
// "database" folder); the file's own folder when there is no such
// grandparent; "." when there is no parent either.
std::filesystem::path app_data_dir_of(const std::string& db_path);

// "backups" inside app_data_dir_of(db_path).
std::filesystem::path backups_folder(const std::string& db_path);

// True for a plain file name: not empty, not "." or "..", without "/", "\",
// a NUL byte or a drive prefix ("C:"). Every command that takes a backup's
// name checks it here, so no name can reach outside the backups folder.
bool is_plain_file_name(std::string_view name);

// The backups folder joined with `name`, or nothing when the name is not
// plain (callers treat that exactly like a missing file).
std::optional<std::filesystem::path> backup_file_path(const std::string& db_path,
                                                      std::string_view name);

// Creates the backups folder with its missing parents when its metadata
// cannot be read. Returns the operating system's error text on failure.
std::optional<std::string> ensure_backups_folder(const std::filesystem::path& folder);

// The backups folder of `db_path`, made when missing, opened once: every
// step of one backup or restore reaches it through the held path, so a
// link on the way that changes meanwhile takes none of them elsewhere.
// Fails with the operating system's text.
Result<HeldFolder> hold_backups_folder(const std::string& db_path);

}  // namespace qs::backup
