// Values supplied with the installation rather than written in the code:
// secrets and endpoints that differ per installation. They are read once
// from "sudvance-install.json" beside the executable and are never logged
// or shown, except the public tracking site's address, which receipts print.
//
// Thread safety: install_values() is safe to call from any thread once
// load_install_values() has run (or after the first call loads them).
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace qs {

struct InstallValues {
  std::string admin_initial_password;
  std::string machine_id_salt;
  std::string backup_key_fallback_text;
  uint8_t backup_key_position_multiplier = 0;
  // The cloud drive's OAuth client and endpoints: full addresses of the
  // sign-in page, the token and the user-info endpoints, and the base
  // addresses of the Drive API and its upload API (".../drive/v3",
  // ".../upload/drive/v3"). The scopes are identifiers joined by spaces.
  std::string gdrive_client_id;
  std::string gdrive_client_secret;
  std::string gdrive_auth_url;
  std::string gdrive_token_url;
  std::string gdrive_userinfo_url;
  std::string gdrive_scopes;
  std::string gdrive_api_url;
  std::string gdrive_upload_url;
  // The public order-tracking site: an https origin without a path
  // ("https://track.example.com"); the page adds "/track?d=...".
  std::string tracking_base_url;
};

// Reads and checks the installation file at `path`. Fails with a text that
// names the file and the missing or malformed key; `tracking_base_url` must
// be an https origin (scheme and host, optional port, no path).
Result<InstallValues> read_install_values(const std::string& path);

// The file beside the running executable.
std::string default_install_file_path();

// The values in force. The first call loads the default file; when that
// fails the process cannot run safely, so the caller of the first load
// should use load_install_values() to report the error.
const InstallValues& install_values();
// Loads the default file now; returns its error.
Status load_install_values();

// Replaces the values in force for the lifetime of the object (tests).
class ScopedInstallValues {
 public:
  explicit ScopedInstallValues(InstallValues values);
  ~ScopedInstallValues();
  ScopedInstallValues(const ScopedInstallValues&) = delete;
  ScopedInstallValues& operator=(const ScopedInstallValues&) = delete;

 private:
  InstallValues previous_;
};

}  // namespace qs
