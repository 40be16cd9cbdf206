/*
 * Breaks a time into local calendar fields and formats them through strftime.
 */
#include "backup/local_time.h"

namespace qs::backup {

std::tm local_fields(SystemTime t) {
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(t));
  std::tm tm{};
  // Fills the caller's own struct; localtime's shared static one could be overwritten by another
  // thread.
  localtime_r(&secs, &tm);
  return tm;
}

std::string local_text(SystemTime t, const char* pattern) {
  const std::tm tm = local_fields(t);
  char buf[64];
  // Text longer than 63 characters does not fit with its terminator: strftime then returns 0 and
  // the result is empty.
  const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

}  // namespace qs::backup
