// What the cloud-drive code talks to: the OAuth client, the provider's
// endpoints (installation values) and the limits of every HTTP call.
//
// Thread safety: drive_config() reads the installation values and may run on
// any thread once they are loaded.
#pragma once

#include <string>

#include "gdrive/http_client.h"

namespace qs::gdrive {

struct DriveConfig {
  std::string client_id;
  std::string client_secret;
  std::string auth_url;      // the sign-in page
  std::string token_url;     // code exchange and refresh
  std::string userinfo_url;  // the account's e-mail address; also checks a token
  std::string scopes;        // identifiers joined by one space
  std::string files_url;     // Drive files: folder search and creation
  std::string upload_url;    // Drive multipart upload, without its query
  HttpLimits limits;
};

// The installation's values with the default limits.
DriveConfig drive_config();

}  // namespace qs::gdrive
