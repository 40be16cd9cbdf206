/*
 * Formats an errno value through strerror, with the number appended.
 */
#include "core/os_error.h"

#include <cstring>

namespace qs {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace qs
