/*
 * Waits on the loopback address for the browser's return from the sign-in and hands its code to
 * the handler. start() binds the port and then runs two threads: one accepts requests, the other
 * waits for an answer, a cancellation or the deadline, stops the accept loop and joins its thread.
 * Each request that reaches answer() is judged by read_callback, and only one that carries a code
 * and the expected state reaches the handler. The threads share four flags under mutex_ and
 * announce their changes through changed_.
 */
#include "gdrive/callback_listener.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include "core/exception_guard.h"
#include "core/listen_socket.h"
#include "gdrive/answer_page.h"
#include "gdrive/percent_encoding.h"

namespace qs::gdrive {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

CallbackReading refused(int status, std::string text) {
  return {std::nullopt, status, "Authentication Error: " + std::move(text)};
}

// The sizes are compared first because CRYPTO_memcmp takes one length for both. Its running time
// does not show how many leading bytes agreed, as an ordinary comparison's could.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The host is the address that start() binds. OAuth wants the same redirect text when the code is
// exchanged, so answer() passes it to the handler.
std::string loopback_redirect_uri(uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

// Pairs are split before they are decoded, so an encoded & or = stays inside its value:
// "/callback?code=4%2Fab&state=xyz" gives code "4/ab" and state "xyz".
CallbackReading read_callback(std::string_view method, std::string_view target,
                              std::string_view expected_state) {
  const size_t question = target.find('?');
  // Without a question mark `question` is npos, and the path is the whole target.
  const std::string_view path = target.substr(0, question);
  if (path != "/callback" || method != "GET") {
    // The path decides first: another path gets 404 whatever its method, the right path with
    // another method 405.
    return refused(path != "/callback" ? 404 : 405,
                   "This address only takes the browser's return from the Google sign-in.");
  }
  std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);
  std::optional<std::string> code, state, error;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    const std::string name = percent_decode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : percent_decode(pair.substr(eq + 1));
    std::optional<std::string>* slot = name == "code"    ? &code
                                       : name == "state" ? &state
                                       : name == "error" ? &error
                                                         : nullptr;
    // Other parameters in the answer are passed over, repeated or not.
    if (slot == nullptr) continue;
    // A repeated name is refused, so there is no question of which value counts.
    if (slot->has_value()) return refused(400, "The sign-in answer names \"" + name + "\" twice.");
    *slot = std::move(value);
  }
  // Checked before the code or the error is looked at, so neither is used from an answer with
  // another state.
  if (!state || !same_secret(*state, expected_state)) {
    return refused(400,
                   "This sign-in answer does not belong to the sign-in that Sudvance started. "
                   "Start the link again from Settings.");
  }
  // With "error=access_denied" the text ends "no authorization code (access_denied)."
  if (!code) {
    return refused(400, "Google returned no authorization code" +
                            (error ? " (" + *error + ")" : std::string()) + ".");
  }
  return {std::move(code), 200, {}};
}

CallbackListener::CallbackListener(std::string state, CodeHandler on_code)
    : state_(std::move(state)),
      on_code_(std::move(on_code)),
      server_(std::make_unique<httplib::Server>()) {}

Result<std::unique_ptr<CallbackListener>> CallbackListener::start(
    uint16_t port, std::string state, std::chrono::milliseconds time_limit, CodeHandler on_code) {
  std::unique_ptr<CallbackListener> listener(
      new CallbackListener(std::move(state), std::move(on_code)));
  httplib::Server& server = *listener->server_;
  server.set_socket_options(set_listen_socket_options);
  // One request per connection, one at a time; a connection that sends
  // nothing is dropped after the read time-out.
  server.new_task_queue = [] { return new httplib::ThreadPool(1); };
  server.set_keep_alive_max_count(1);
  server.set_read_timeout(std::chrono::seconds(5));
  server.set_write_timeout(std::chrono::seconds(5));
  server.set_payload_max_length(4096);
  // The object lives on the heap, so this pointer stays valid when the unique_ptr is moved to the
  // caller.
  CallbackListener* self = listener.get();
  // The library's worker thread does not catch what a handler throws.
  const auto handler = [self](const httplib::Request& req, httplib::Response& res) {
    if (!run_guarded("the sign-in listener", [&] { self->answer(req, res); })) {
      res.status = 500;
      res.set_content(failure_page("Authentication Error: The sign-in could not be completed."),
                      kHtml);
    }
  };
  // Every path is matched, so that read_callback chooses the 404 or 405 and its page.
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
  // Requests the library refuses itself (malformed, too large) get the same
  // kind of page.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                   httplib::Response& res) {
    // The handler's own refusals also come through here, with their page already set; those are
    // left as they are.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    run_guarded("the sign-in listener", [&] {
      res.set_content(failure_page("Authentication Error: The request could not be read."), kHtml);
    });
    return httplib::Server::HandlerResponse::Handled;
  }));

  // Port 0 lets the system pick a free port, and `bound` then holds the one it picked.
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  // No thread has started yet, which is why the destructor asks whether watch_thread_ is joinable.
  if (bound < 0) {
    return Error{"The sign-in listener cannot listen on 127.0.0.1:" + std::to_string(port)};
  }
  listener->port_ = static_cast<uint16_t>(bound);
  listener->listen_thread_ = std::thread([self] {
    // The guard matters to watch(), which repeats until listen_ended_ is set: the flag must follow
    // even when the loop throws.
    run_guarded("the sign-in listener", [self] { self->server_->listen_after_bind(); });
    const std::lock_guard lock(self->mutex_);
    self->listen_ended_ = true;
    self->changed_.notify_all();
  });
  // A steady clock, so setting the system's time does not move the deadline.
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  listener->watch_thread_ = std::thread(
      [self, deadline] { run_guarded("the sign-in listener", [&] { self->watch(deadline); }); });
  return listener;
}

// Refused requests leave answered_ alone, so a stray one does not end the wait. The handler runs
// without the mutex, so a slow linking does not block the destructor from cancelling or watch()
// from reaching its deadline.
void CallbackListener::answer(const httplib::Request& req, httplib::Response& res) {
  CallbackReading reading = read_callback(req.method, req.target, state_);
  {
    const std::lock_guard lock(mutex_);
    if (reading.code && answered_) {
      reading = {std::nullopt, 409,
                 "Authentication Error: This sign-in has already been answered."};
    }
  }
  if (!reading.code) {
    res.status = reading.status;
    res.set_content(failure_page(reading.error), kHtml);
    return;
  }
  // Starts as a failure, which is what the page shows if the handler throws before it gives a
  // result.
  Result<std::string> email = Error{"The account could not be linked."};
  run_guarded("linking the drive account",
              [&] { email = on_code_(*reading.code, redirect_uri()); });
  res.status = 200;
  res.set_content(email.ok() ? linked_page(*email)
                             : failure_page("Authentication Error: " + email.error().text),
                  kHtml);
  const std::lock_guard lock(mutex_);
  // Set after a failed linking too: the listener takes one code, and a second try needs a new
  // sign-in. It wakes watch(), so it comes after the page is ready.
  answered_ = true;
  changed_.notify_all();
}

void CallbackListener::watch(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [this] { return answered_ || cancelled_; });
  // stop() does nothing until the accept loop runs, so repeat it until the
  // loop has returned.
  while (!listen_ended_) {
    // The mutex is released around stop() because the listening thread needs it to set
    // listen_ended_.
    lock.unlock();
    server_->stop();
    lock.lock();
    changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return listen_ended_; });
  }
  lock.unlock();
  listen_thread_.join();
  lock.lock();
  // Set after the join, so wait_until_stopped() returns only once the listening thread is gone.
  stopped_ = true;
  changed_.notify_all();
}

void CallbackListener::wait_until_stopped() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_; });
}

// Cancelling cuts the wait for the deadline short. Joining the watch thread is enough, as it has
// joined the listening thread by then. The handler must not destroy the listener: it would wait
// for the very thread it runs on.
CallbackListener::~CallbackListener() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  if (watch_thread_.joinable()) watch_thread_.join();
}

}  // namespace qs::gdrive
