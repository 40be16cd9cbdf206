// The last stop for an exception at the outermost frame of a thread, or of a
// callback that a C library or a thread pool calls: there, an exception let
// through would end the program, so it is reported and dropped instead.
//
// Thread safety: any thread; a report is one write to standard error.
#pragma once

#include <string_view>
#include <utility>

namespace qs {

// Writes "<where>: <what>" for the exception being handled (the text of a
// std::exception, else "an exception of an unknown type") to standard
// error. Call only inside a catch block (asserted in debug builds).
void report_current_exception(std::string_view where) noexcept;

// Runs `body`; an exception of any type that it lets out is reported with
// `where` and dropped. Returns false when the body threw.
template <class F>
bool run_guarded(std::string_view where, F&& body) noexcept {
  try {
    std::forward<F>(body)();
    return true;
  } catch (...) {
    report_current_exception(where);
    return false;
  }
}

}  // namespace qs
