#include "core/exception_guard.h"

#include <cassert>
#include <cstdio>
#include <exception>

namespace qs {

void report_current_exception(std::string_view where) noexcept {
  // A pointer, not a string: the report must not allocate while memory may
  // be what ran out. The exception lives until the caller's handler ends.
  assert(std::current_exception() != nullptr);
  const char* what = "an exception of an unknown type";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(where.size()), where.data(), what);
}

}  // namespace qs
