#include "gdrive/upload.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "backup/backup_paths.h"
#include "core/clock.h"
#include "core/durable_file.h"
#include "core/json_text.h"
#include "db/settings.h"
#include "gdrive/percent_encoding.h"
#include "gdrive/provider_records.h"
#include "gdrive/sealed_settings.h"

namespace qs::gdrive {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderType = "application/vnd.google-apps.folder";
constexpr std::string_view kFolderQuery =
    "name='Sudvance_Backups' and mimeType='application/vnd.google-apps.folder' and "
    "trashed=false";
constexpr std::string_view kReadFailedPrefix = "Failed to read backup file: ";

Error prefixed(std::string_view prefix, const Error& error) {
  return Error{std::string(prefix) + error.text};
}

std::string bearer(std::string_view token) { return "Authorization: Bearer " + std::string(token); }

// Unlike the backup commands, the upload has no fallback folder: a database
// path without a grandparent is refused. The file is opened, not read: the
// upload reads it a piece at a time as it sends it.
Result<RegularFile> open_backup(const std::string& db_path, std::string_view filename) {
  const fs::path database_dir = fs::path(db_path).parent_path();
  if (database_dir.empty() || database_dir == database_dir.root_path()) {
    return Error{"Invalid DB path"};
  }
  const Error missing{"Backup file " + std::string(filename) + " not found locally."};
  if (!backup::is_plain_file_name(filename)) return missing;
  // Opened once: the same open tells a missing file and is read.
  // The live database at that name (a link) is refused, never sent unsealed.
  auto file =
      open_regular_file(database_dir.parent_path() / "backups" / std::string(filename), db_path);
  if (!file.ok()) return prefixed(kReadFailedPrefix, file.error());
  if (!*file) return missing;
  return std::move(**file);
}

// A token the provider accepts: the stored one when the user-info endpoint
// takes it, else a fresh one from the refresh token.
Result<std::string> usable_access_token(db::Connection& conn, const DriveConfig& config) {
  const std::optional<std::string> stored = read_encrypted_setting(conn, "gdrive_access_token");
  if (stored && !stored->empty()) {
    const HttpRequest check{HttpRequest::Method::kGet, config.userinfo_url, {bearer(*stored)}, {}};
    if (send_http(check, config.limits).ok()) return *stored;
  }
  const std::optional<std::string> refresh = read_encrypted_setting(conn, "gdrive_refresh_token");
  if (!refresh) return Error{"No Google Drive refresh token stored. Please link account."};
  if (refresh->empty()) return Error{"Google Drive refresh token is empty. Please link account."};
  const HttpRequest request{HttpRequest::Method::kPost,
                            config.token_url,
                            {"Content-Type: application/x-www-form-urlencoded"},
                            form_encode({{"client_id", config.client_id},
                                         {"client_secret", config.client_secret},
                                         {"refresh_token", *refresh},
                                         {"grant_type", "refresh_token"}})};
  auto answer = send_http(request, config.limits);
  if (!answer.ok()) return prefixed("Google token refresh error: ", answer.error());
  auto token = read_token_response(answer->body);
  if (!token.ok()) return prefixed("Failed to refresh token: ", token.error());
  // The new token works without storing it; the next upload refreshes again.
  (void)save_encrypted_setting(conn, "gdrive_access_token", token->access_token);
  return std::move(token->access_token);
}

Result<std::string> folder_id(const std::string& token, const DriveConfig& config) {
  const HttpRequest search{
      HttpRequest::Method::kGet,
      config.files_url + "?q=" + percent_encode(kFolderQuery) + "&fields=files(id,name)",
      {bearer(token)},
      {}};
  // A failed search is not reported: the folder is created instead.
  if (auto found = send_http(search, config.limits); found.ok()) {
    if (auto list = read_file_list(found->body); list.ok() && !list->files.empty()) {
      return std::move(list->files.front().id);
    }
  }
  nlohmann::ordered_json folder;
  folder["mimeType"] = kFolderType;
  folder["name"] = kFolderName;
  const HttpRequest create{HttpRequest::Method::kPost,
                           config.files_url,
                           {bearer(token), "Content-Type: application/json"},
                           json_text(folder)};
  auto created = send_http(create, config.limits);
  if (!created.ok()) return prefixed("Failed to create Google Drive folder: ", created.error());
  auto item = read_file_item(created->body);
  if (!item.ok()) return prefixed("Failed to parse created folder: ", item.error());
  return std::move(item->id);
}

}  // namespace

MultipartFrame multipart_upload_frame(std::string_view filename, std::string_view folder_id) {
  nlohmann::ordered_json metadata;
  metadata["name"] = filename;
  metadata["parents"] = nlohmann::ordered_json::array({folder_id});
  const std::string boundary(kMultipartBoundary);
  MultipartFrame frame;
  frame.head += "--" + boundary + "\r\n";
  frame.head += "Content-Type: application/json; charset=UTF-8\r\n\r\n";
  frame.head += json_text(metadata) + "\r\n";
  frame.head += "--" + boundary + "\r\n";
  frame.head += "Content-Type: application/zip\r\n\r\n";
  frame.tail = "\r\n--" + boundary + "--\r\n";
  return frame;
}

Result<std::string> upload_backup_to_gdrive(db::Connection& conn, const std::string& db_path,
                                            std::string_view filename, const DriveConfig& config) {
  if (db::get_setting(conn, "gdrive_connected") != "true") {
    return Error{"Google Drive is not linked. Please connect your Gmail account in Settings."};
  }
  QS_ASSIGN_OR_RETURN(const RegularFile archive, open_backup(db_path, filename));
  QS_ASSIGN_OR_RETURN(const std::string token, usable_access_token(conn, config));
  QS_ASSIGN_OR_RETURN(const std::string folder, folder_id(token, config));

  MultipartFrame frame = multipart_upload_frame(filename, folder);
  const HttpRequest upload{HttpRequest::Method::kPost,
                           config.upload_url + "?uploadType=multipart",
                           {bearer(token), "Content-Type: multipart/related; boundary=" +
                                               std::string(kMultipartBoundary)},
                           std::move(frame.head),
                           &archive,
                           std::move(frame.tail)};
  auto answer = send_http(upload, config.limits);
  if (!answer.ok()) return prefixed("Google Drive upload failed: ", answer.error());
  auto item = read_file_item(answer->body);
  if (!item.ok()) return prefixed("Failed to parse upload response: ", item.error());
  // The copy is in the drive; a failed note of the time does not undo that.
  (void)db::update_setting(conn, "last_gdrive_sync_at", format_rfc3339_utc(now_utc()));
  return std::move(item->id);
}

}  // namespace qs::gdrive
