/*
 * Finds the program's data folder from the environment, or from the user's password entry, and
 * derives the database path from it. The path functions only compute; ensure_database_folder alone
 * creates anything on disk.
 */
#include "app/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/identity.h"

namespace qs::app {
namespace {

std::filesystem::path home_folder() {
  // An empty or relative HOME counts as unset, so the password entry is asked next; an empty path
  // tells app_data_folder that neither gave a folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> app_data_folder() {
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / kAppIdentifier;
  }
  const std::filesystem::path home = home_folder();
  if (home.empty()) return Error{"Unable to determine the application data folder"};
  return home / ".local" / "share" / kAppIdentifier;
}

std::filesystem::path database_path(const std::filesystem::path& data_folder) {
  return data_folder / "database" / "laundry.db";
}

Status ensure_database_folder(const std::filesystem::path& db_path) {
  const std::filesystem::path parent = db_path.parent_path();
  struct stat info {};
  // stat follows symbolic links, so a link to an existing folder is enough and nothing is created.
  if (::stat(parent.c_str(), &info) == 0) return {};
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return Error{"Invalid database path: " + db_path.string()};
  return {};
}

}  // namespace qs::app
