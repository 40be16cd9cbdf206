/*
 * Swaps an error for the caller's own sentence when its text contains SQLite's or the operating
 * system's wording for a full disk.
 */
#include "backup/full_disk.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "db/database.h"

namespace qs::backup {

Status with_disk_full_text(Status status, const char* full_text) {
  if (status.ok()) return status;
  const std::string text = status.error().text;
  // Searched as substrings, so a path or prefix around the wording does not hide it.
  const bool full = text.find(db::kDiskFullText) != std::string::npos ||
                    text.find(std::strerror(ENOSPC)) != std::string::npos;
  return full ? Status(Error{full_text}) : status;
}

}  // namespace qs::backup
