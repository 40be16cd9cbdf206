// The one-shot listener on the loopback address that receives the browser's
// return from the cloud-drive sign-in ("GET /callback?code=...&state=...").
//
// It binds 127.0.0.1 only and takes exactly one sign-in answer: a GET of
// "/callback" whose query carries the sign-in's `state` and a `code`. Any
// other request (another path or method, a missing or wrong state, no code)
// gets an error page and the listener keeps waiting. After the answer, or
// when the time limit passes, it stops. A connection that sends nothing is
// dropped after a few seconds, so it cannot hold the listener.
//
// Thread safety: the code handler runs on the listener's own thread. The
// object's methods may be called from any one thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qs::gdrive {

// "http://127.0.0.1:<port>/callback": where the provider sends the browser
// back to a listener on `port`.
std::string loopback_redirect_uri(uint16_t port);

// What one request to the listener is: the sign-in's answer with its code,
// or a request refused with an HTTP status and the text of its error page.
struct CallbackReading {
  std::optional<std::string> code;
  int status = 200;
  std::string error;  // "Authentication Error: ..." when `code` is absent
};

// Reads the request line's method and target ("/callback?code=a&state=b").
// Query names and values are percent-decoded by percent_decode; a name given
// twice makes the answer unreadable. The state is compared in constant time.
CallbackReading read_callback(std::string_view method, std::string_view target,
                              std::string_view expected_state);

class CallbackListener {
 public:
  // Links the account with the sign-in's code and the listener's redirect
  // address (which the code exchange must repeat): the e-mail address, or
  // the error text that the page shows after "Authentication Error: ".
  using CodeHandler =
      std::function<Result<std::string>(const std::string& code, const std::string& redirect_uri)>;

  // Binds 127.0.0.1:`port` (0: a free port) and starts waiting. Fails when
  // the port cannot be bound (another sign-in's listener holds it).
  static Result<std::unique_ptr<CallbackListener>> start(uint16_t port, std::string state,
                                                         std::chrono::milliseconds time_limit,
                                                         CodeHandler on_code);

  // Stops the listener if it still waits; a request being answered is
  // finished first.
  ~CallbackListener();
  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

  uint16_t port() const { return port_; }
  std::string redirect_uri() const { return loopback_redirect_uri(port_); }

  // Blocks until the listener has stopped: after the sign-in's answer or at
  // the time limit.
  void wait_until_stopped();

 private:
  CallbackListener(std::string state, CodeHandler on_code);
  void answer(const httplib::Request& req, httplib::Response& res);
  void watch(std::chrono::steady_clock::time_point deadline);

  const std::string state_;
  const CodeHandler on_code_;
  std::unique_ptr<httplib::Server> server_;
  uint16_t port_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool answered_ = false;      // the sign-in's answer has been handled
  bool cancelled_ = false;     // the owner stops the listener
  bool listen_ended_ = false;  // the server's accept loop has returned
  bool stopped_ = false;       // both threads are done with the server

  std::thread listen_thread_;
  std::thread watch_thread_;
};

}  // namespace qs::gdrive
