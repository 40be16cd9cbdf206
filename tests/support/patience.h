// How long a test waits for an event that must come: far beyond what any
// machine needs, however loaded, yet below ctest's own limit, so that a test
// that goes wrong still ends with its own message. A test waits for its
// event with this deadline, never for a fixed time.
//
// Thread safety: eventually() is safe from any thread when `done` is; each
// client is used by one thread at a time.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace qs::testing {

inline constexpr std::chrono::seconds kPatience{120};

// Checks `done` every few milliseconds until it holds: true then, false when
// it still does not after kPatience.
template <class F>
bool eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An HTTP client whose connect, read and write deadlines are kPatience, in
// place of the library's defaults of a few seconds, which a busy machine
// exceeds.
class PatientClient : public httplib::Client {
 public:
  PatientClient(const std::string& host, int port) : httplib::Client(host, port) {
    set_connection_timeout(kPatience);
    set_read_timeout(kPatience);
    set_write_timeout(kPatience);
  }
};

}  // namespace qs::testing
