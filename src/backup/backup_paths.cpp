/*
 * Works out where backups live from the database path by path arithmetic alone, touching the disk
 * only to create and open the folder. A caller's name is joined to that folder only once it passes
 * the plain-name test. Holding the folder creates it first, since opening needs it to exist.
 */
#include "backup/backup_paths.h"

#include <cctype>
#include <cstring>

namespace qs::backup {

namespace fs = std::filesystem;

fs::path app_data_dir_of(const std::string& db_path) {
  const fs::path file(db_path);
  const fs::path parent = file.parent_path();
  if (parent.empty()) return ".";
  const fs::path grandparent = parent.parent_path();
  // "/app/database/shop.db" gives "/app", but the relative "database/shop.db" has no grandparent
  // and gives "database".
  return grandparent.empty() ? parent : grandparent;
}

fs::path backups_folder(const std::string& db_path) { return app_data_dir_of(db_path) / "backups"; }

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 keeps the NUL in the set; without it the literal would end there.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  const bool drive_prefix =
      name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  return !drive_prefix;
}

std::optional<fs::path> backup_file_path(const std::string& db_path, std::string_view name) {
  if (!is_plain_file_name(name)) return std::nullopt;
  return backups_folder(db_path) / fs::path(std::string(name));
}

std::optional<std::string> ensure_backups_folder(const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(folder, ec)) return std::nullopt;
  fs::create_directories(folder, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

Result<HeldFolder> hold_backups_folder(const std::string& db_path) {
  const fs::path folder = backups_folder(db_path);
  if (auto error = ensure_backups_folder(folder)) return Error{*error};
  HeldFolder held;
  if (const int err = hold_folder(folder, held); err != 0) return Error{std::strerror(err)};
  return held;
}

}  // namespace qs::backup
