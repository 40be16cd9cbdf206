#include "backup/leftover_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/durable_file.h"

namespace qs::backup {
namespace {

namespace fs = std::filesystem;

bool process_is_alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// A backup's copy is "temp_backup_<stamp>_<pid>.db" (with SQLite's side
// files after it); this process holds the turn, so none of its own is in
// progress.
bool abandoned_backup_copy(const std::string& name) {
  if (!name.starts_with(kTempBackupPrefix)) return false;
  const auto underscore = name.rfind('_');
  const auto dot = name.find('.', underscore);
  if (underscore == std::string::npos || dot == std::string::npos) return false;
  const pid_t pid = static_cast<pid_t>(std::atol(name.substr(underscore + 1).c_str()));
  return pid == ::getpid() || !process_is_alive(pid);
}

}  // namespace

void remove_leftover_files(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(kPartSuffix) || name.starts_with(kTempRestorePrefix) ||
        abandoned_backup_copy(name)) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

void remove_killed_writes(const fs::path& folder) {
  remove_abandoned_temporaries(folder, [](std::string_view) { return true; });
}

}  // namespace qs::backup
