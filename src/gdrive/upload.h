// Copying one backup archive into the linked cloud drive, into the folder
// "Sudvance_Backups" (found, or created when missing).
//
// Thread safety: may run on any thread with its own Connection; it blocks
// for the whole transfer, so callers keep it off the window's thread.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"
#include "gdrive/drive_config.h"

namespace qs::gdrive {

inline constexpr std::string_view kFolderName = "Sudvance_Backups";
inline constexpr std::string_view kMultipartBoundary =
    "------------------------ojtrysnqwckhrtncqeqzgn0544";

// The text around the archive's bytes in the multipart/related body of an
// upload under `filename` into the folder `folder_id`: before them the JSON
// metadata part and the archive part's head, after them the closing
// boundary (kMultipartBoundary).
struct MultipartFrame {
  std::string head;
  std::string tail;
};
MultipartFrame multipart_upload_frame(std::string_view filename, std::string_view folder_id);

// Uploads the backup `filename` (a plain name in the backups folder beside
// the database's folder, as backup_now gives it) and returns the new Drive
// file's id. In order:
//   1. the link must be on ("Google Drive is not linked. Please connect your
//      Gmail account in Settings." otherwise; no request is made);
//   2. the file is opened ("Invalid DB path", "Backup file <name> not found
//      locally.", "Failed to read backup file: ..."); it is read a piece at
//      a time as it is sent, never held whole in memory;
//   3. the stored access token is checked against the user-info endpoint; a
//      refused, absent or empty one is refreshed with the refresh token and
//      the new one stored sealed ("No Google Drive refresh token stored.
//      Please link account.", "Google Drive refresh token is empty. Please
//      link account.", "Google token refresh error: ...", "Failed to refresh
//      token: ...");
//   4. the folder is searched for, and created when the search fails or
//      finds none ("Failed to create Google Drive folder: ...", "Failed to
//      parse created folder: ...");
//   5. the archive is uploaded ("Google Drive upload failed: ...", "Failed to
//      parse upload response: ...") and `last_gdrive_sync_at` set to now.
Result<std::string> upload_backup_to_gdrive(db::Connection& conn, const std::string& db_path,
                                            std::string_view filename, const DriveConfig& config);

}  // namespace qs::gdrive
