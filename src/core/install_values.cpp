/*
 * Reads the installation's JSON file into one process-wide set of values and hands out a reference
 * to it. read_install_values checks the whole file and returns either a full set or an error;
 * load_install_values stores that set once, under g_mutex, which guards both g_values and
 * g_loaded. install_values triggers the load when none has succeeded yet, and ScopedInstallValues
 * swaps in another set for its own lifetime.
 */
#include "core/install_values.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

namespace qs {
namespace {

std::mutex g_mutex;
InstallValues g_values;
bool g_loaded = false;

Result<std::string> required_text(const nlohmann::json& doc, const char* key,
                                  const std::string& path) {
  auto it = doc.find(key);
  // The type is tested before get_ref, which throws when the value is not a string. Empty text
  // counts as missing.
  if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return Error{"Installation file " + path + " lacks the text \"" + key + "\""};
  }
  return it->get<std::string>();
}

// "https://" and a host (letters, digits, dots, hyphens) with an optional
// port: the page builds addresses on it and receipts print it, so nothing
// else may ride along (path, query, credentials, markup).
bool is_https_origin(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  // The first colon splits host from port, so "user:pw@host" fails on its port "pw@host", and
  // "host/path" fails on the slash.
  const size_t colon = rest.find(':');
  std::string_view host = rest.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    // isalnum is undefined for a negative char, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  if (colon == std::string_view::npos) return true;
  std::string_view port = rest.substr(colon + 1);
  return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

}  // namespace

Result<InstallValues> read_install_values(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Error{"Installation file " + path + " cannot be read"};
  // Without exceptions, malformed text gives a discarded value, which is no object, so the next
  // line reports it too.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return Error{"Installation file " + path + " is not a JSON object"};

  InstallValues v;
  QS_ASSIGN_OR_RETURN(v.admin_initial_password, required_text(doc, "admin_initial_password", path));
  QS_ASSIGN_OR_RETURN(v.machine_id_salt, required_text(doc, "machine_id_salt", path));
  QS_ASSIGN_OR_RETURN(v.backup_key_fallback_text,
                      required_text(doc, "backup_key_fallback_text", path));
  auto mult = doc.find("backup_key_position_multiplier");
  // Compared in 64 bits before the narrowing below, where 256 would become 0. A negative or
  // fractional number is not of the unsigned kind and is refused as well.
  if (mult == doc.end() || !mult->is_number_unsigned() || mult->get<uint64_t>() > 255) {
    return Error{"Installation file " + path +
                 " lacks the byte \"backup_key_position_multiplier\""};
  }
  v.backup_key_position_multiplier = static_cast<uint8_t>(mult->get<uint64_t>());
  QS_ASSIGN_OR_RETURN(v.gdrive_client_id, required_text(doc, "gdrive_client_id", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_client_secret, required_text(doc, "gdrive_client_secret", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_auth_url, required_text(doc, "gdrive_auth_url", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_token_url, required_text(doc, "gdrive_token_url", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_userinfo_url, required_text(doc, "gdrive_userinfo_url", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_scopes, required_text(doc, "gdrive_scopes", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_api_url, required_text(doc, "gdrive_api_url", path));
  QS_ASSIGN_OR_RETURN(v.gdrive_upload_url, required_text(doc, "gdrive_upload_url", path));
  QS_ASSIGN_OR_RETURN(v.tracking_base_url, required_text(doc, "tracking_base_url", path));
  if (!is_https_origin(v.tracking_base_url)) {
    return Error{"Installation file " + path +
                 " has no https origin (https://host) in \"tracking_base_url\""};
  }
  return v;
}

std::string default_install_file_path() {
  std::error_code ec;
  // The link leads to the running program, so the file is looked for beside it whatever the
  // working folder is; that folder serves only when the link cannot be read.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto dir = ec ? std::filesystem::current_path() : exe.parent_path();
  return (dir / "sudvance-install.json").string();
}

Status load_install_values() {
  // Held through the file read, so threads that arrive together wait for one load. A failed read
  // leaves g_loaded false, and the next call tries again.
  std::lock_guard lock(g_mutex);
  if (g_loaded) return Status::Ok();
  QS_ASSIGN_OR_RETURN(g_values, read_install_values(default_install_file_path()));
  g_loaded = true;
  return Status::Ok();
}

const InstallValues& install_values() {
  // A failed load leaves the values empty; the caller of the first load
  // (start-up) reports the failure and stops before any use.
  (void)load_install_values();
  // The reference is to g_values itself, so what it shows changes whenever a ScopedInstallValues
  // begins or ends.
  return g_values;
}

ScopedInstallValues::ScopedInstallValues(InstallValues values) {
  std::lock_guard lock(g_mutex);
  previous_ = std::exchange(g_values, std::move(values));
  // Marks the values as loaded, so a later install_values call does not read the file over them.
  g_loaded = true;
}

// Each instance puts back what it found, so overlapping ones must end in the reverse order of
// their making.
ScopedInstallValues::~ScopedInstallValues() {
  std::lock_guard lock(g_mutex);
  g_values = std::move(previous_);
}

}  // namespace qs
