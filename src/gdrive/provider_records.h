// The cloud drive's JSON answers, read strictly: the answer must be one JSON
// object followed by nothing but white space; a listed key must not occur
// twice and must hold the listed JSON type; a required key must be present.
// Keys not listed are ignored. A failure reads "Failed to read JSON: " and
// the reason ("missing field `email`", "duplicate field `email`", "invalid
// type for `expires_in`: expected an unsigned integer", or the parser's own
// text).
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qs::gdrive {

// The token endpoint's answer. `expires_in` null counts as absent.
struct GDriveTokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<uint64_t> expires_in;
  std::optional<std::string> token_type;
};

// The user-info endpoint's answer.
struct GDriveUserInfo {
  std::string email;
  std::optional<std::string> name;
};

// One Drive file or folder.
struct GDriveFileItem {
  std::string id;
  std::string name;
  std::optional<std::string> mime_type;     // "mimeType"
  std::optional<std::string> created_time;  // "createdTime"
  std::optional<std::string> size;
};

// The Drive files list.
struct GDriveFileListResponse {
  std::vector<GDriveFileItem> files;
};

Result<GDriveTokenResponse> read_token_response(std::string_view body);
Result<GDriveUserInfo> read_user_info(std::string_view body);
Result<GDriveFileItem> read_file_item(std::string_view body);
Result<GDriveFileListResponse> read_file_list(std::string_view body);

}  // namespace qs::gdrive
