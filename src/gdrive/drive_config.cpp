/*
 * Copies the installation's cloud-drive values into a new DriveConfig on each call; `limits` is
 * not assigned, so it keeps HttpLimits' own defaults.
 */
#include "gdrive/drive_config.h"

#include "core/install_values.h"

namespace qs::gdrive {

DriveConfig drive_config() {
  const InstallValues& v = install_values();
  DriveConfig config;
  config.client_id = v.gdrive_client_id;
  config.client_secret = v.gdrive_client_secret;
  config.auth_url = v.gdrive_auth_url;
  config.token_url = v.gdrive_token_url;
  config.userinfo_url = v.gdrive_userinfo_url;
  config.scopes = v.gdrive_scopes;
  // The path is appended as is: a base ending in "/" would give "//files".
  config.files_url = v.gdrive_api_url + "/files";
  config.upload_url = v.gdrive_upload_url + "/files";
  return config;
}

}  // namespace qs::gdrive
