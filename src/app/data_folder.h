// Where the program keeps its files: the XDG data folder ($XDG_DATA_HOME,
// else ~/.local/share) followed by the application identifier.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace qs::app {

// The application's data folder. Fails when neither an absolute
// XDG_DATA_HOME nor a home folder can be found. Does not create it.
Result<std::filesystem::path> app_data_folder();

// <data folder>/database/laundry.db
std::filesystem::path database_path(const std::filesystem::path& data_folder);

// Makes sure the database file's folder exists: when its information cannot
// be read, the folder is created with every missing level. Fails with
// "Invalid database path: <path>" when that creation fails. An existing
// entry of that name is left as it is, even when it is a file.
Status ensure_database_folder(const std::filesystem::path& db_path);

}  // namespace qs::app
